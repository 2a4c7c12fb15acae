#pragma once
// Tag texts that tie a group of document objects together ("%lu_tag" from
// the current time in seconds): a group finds its members by name and tag,
// so a new group's tag must be one no other object carries.

#include <initializer_list>
#include <string>

class CORVADoc;
class CORVAObject;

// "%lu_tag" from the platform clock's time, counted on by one second while
// an object of the document (locked ones too), of its undo step or of
// `alsoTaken` carries it.
std::string NextFreeTag(const CORVADoc* doc, std::initializer_list<const CORVAObject*> alsoTaken = {});
