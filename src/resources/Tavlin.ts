<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>About Lumidra base V2.1</source>
        <translation>Über Lumidra base V2.1</translation>
    </message>
</context>
<context>
    <name>CCastNewOrderDlg</name>
    <message>
        <source>Create Order</source>
        <translation>Auftrag anlegen</translation>
    </message>
    <message>
        <source>Job-ID:</source>
        <translation>Auftrags-Nr.:</translation>
    </message>
    <message>
        <source>Patient:</source>
        <translation>Patient:</translation>
    </message>
    <message>
        <source>Dentist:</source>
        <translation>Zahnarzt:</translation>
    </message>
    <message>
        <source>Technician:</source>
        <translation>Techniker:</translation>
    </message>
    <message>
        <source>Date:</source>
        <translation>Datum:</translation>
    </message>
    <message>
        <source>Comment:</source>
        <translation>Kommentar:</translation>
    </message>
    <message>
        <source>Import Working Model</source>
        <translation>Arbeitsmodell importieren</translation>
    </message>
    <message>
        <source>Import Antagonist</source>
        <translation>Gegenbiss importieren</translation>
    </message>
    <message>
        <source>Import Wax-Up</source>
        <translation>Wax-up importieren</translation>
    </message>
</context>
<context>
    <name>CCastOpenOrderDlg</name>
    <message>
        <source>Open Order</source>
        <translation>Auftrag öffnen</translation>
    </message>
    <message>
        <source>Search Mask</source>
        <translation>Suchmaske</translation>
    </message>
    <message>
        <source>Job-ID:</source>
        <translation>Auftrags-Nr.:</translation>
    </message>
    <message>
        <source>Patient:</source>
        <translation>Patient:</translation>
    </message>
    <message>
        <source>Dentist:</source>
        <translation>Zahnarzt:</translation>
    </message>
    <message>
        <source>Technician:</source>
        <translation>Techniker:</translation>
    </message>
    <message>
        <source>Creation Date:</source>
        <translation>Erstellungsdatum:</translation>
    </message>
    <message>
        <source>Processing State:</source>
        <translation>Bearbeitungsstand:</translation>
    </message>
    <message>
        <source>Comment:</source>
        <translation>Kommentar:</translation>
    </message>
    <message>
        <source>Clear Fields</source>
        <translation>Felder leeren</translation>
    </message>
    <message>
        <source>Available Orders:</source>
        <translation>Vorhandene Aufträge:</translation>
    </message>
    <message>
        <source>Constructing</source>
        <translation>In Konstruktion</translation>
    </message>
    <message>
        <source>Exported</source>
        <translation>Exportiert</translation>
    </message>
    <message>
        <source>All states</source>
        <translation>Alle Stände</translation>
    </message>
</context>
<context>
    <name>COptionDlg</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Rendering</source>
        <translation>Darstellung</translation>
    </message>
    <message>
        <source>Reduce object during change</source>
        <translation>Objekte beim Bewegen reduzieren</translation>
    </message>
    <message>
        <source>Invert display colors (for screenshots)</source>
        <translation>Anzeigefarben umkehren (für Bildschirmfotos)</translation>
    </message>
    <message>
        <source>Reflection:</source>
        <translation>Reflexion:</translation>
    </message>
    <message>
        <source>Database Folder</source>
        <translation>Datenbankordner</translation>
    </message>
    <message>
        <source>Current Folder:</source>
        <translation>Aktueller Ordner:</translation>
    </message>
    <message>
        <source>New Folder:</source>
        <translation>Neuer Ordner:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Copy Database:</source>
        <translation>Datenbank kopieren:</translation>
    </message>
    <message>
        <source>Other Folders</source>
        <translation>Weitere Ordner</translation>
    </message>
    <message>
        <source>Import Folder:</source>
        <translation>Importordner:</translation>
    </message>
    <message>
        <source>Export Folder:</source>
        <translation>Exportordner:</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>Construction</source>
        <translation>Konstruktion</translation>
    </message>
    <message>
        <source>Remember Dimensions</source>
        <translation>Abmessungen merken</translation>
    </message>
    <message>
        <source>Reset Dimensions</source>
        <translation>Abmessungen zurücksetzen</translation>
    </message>
    <message>
        <source>Automatic Saving</source>
        <translation>Automatisch sichern</translation>
    </message>
    <message>
        <source>Transition Area:</source>
        <translation>Übergangsbereich:</translation>
    </message>
    <message>
        <source>Fold Distance:</source>
        <translation>Faltenabstand:</translation>
    </message>
    <message>
        <source>Outer Beading:</source>
        <translation>Äußere Wulst:</translation>
    </message>
    <message>
        <source>Import Reduction:</source>
        <translation>Importreduktion:</translation>
    </message>
</context>
<context>
    <name>COutputWndDlg</name>
    <message>
        <source>Orvena Output Window</source>
        <translation>Orvena Ausgabefenster</translation>
    </message>
</context>
<context>
    <name>CPreplineDlg</name>
    <message>
        <source>Prepline</source>
        <translation>Präparationslinie</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Freehand</source>
        <translation>Freihand</translation>
    </message>
    <message>
        <source>Correct</source>
        <translation>Korrigieren</translation>
    </message>
    <message>
        <source>Colored</source>
        <translation>Farbig</translation>
    </message>
</context>
<context>
    <name>DialogBase</name>
    <message>
        <source>Please enter only numeric values!</source>
        <translation>Bitte nur Zahlen eingeben!</translation>
    </message>
    <message>
        <source>Please enter a number between %.3f and %.3f</source>
        <translation>Bitte eine Zahl zwischen %.3f und %.3f eingeben</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>New Order</source>
        <translation>Neuer Auftrag</translation>
    </message>
    <message>
        <source>Open Order</source>
        <translation>Auftrag öffnen</translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation>Druckvorschau</translation>
    </message>
    <message>
        <source>Print...	Ctrl+P</source>
        <translation>Drucken...	Strg+P</translation>
    </message>
    <message>
        <source>Print Setup...</source>
        <translation>Druckeinrichtung...</translation>
    </message>
    <message>
        <source>Recent File</source>
        <translation>Zuletzt benutzte Datei</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>Undo	Ctrl+Z</source>
        <translation>Rückgängig	Strg+Z</translation>
    </message>
    <message>
        <source>Delete Objects</source>
        <translation>Objekte löschen</translation>
    </message>
    <message>
        <source>Clear All Objects	SHIFT+DEL</source>
        <translation>Alle Objekte löschen	Umschalt+Entf</translation>
    </message>
    <message>
        <source>&amp;Objects</source>
        <translation>&amp;Objekte</translation>
    </message>
    <message>
        <source>Object Info	CTRL+I</source>
        <translation>Objektinfo	Strg+I</translation>
    </message>
    <message>
        <source>Object Color</source>
        <translation>Objektfarbe</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation>Mosaik</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>Punkte</translation>
    </message>
    <message>
        <source>Wireframe</source>
        <translation>Drahtgitter</translation>
    </message>
    <message>
        <source>Flat-Shaded</source>
        <translation>Flach schattiert</translation>
    </message>
    <message>
        <source>Gouraud-Shaded</source>
        <translation>Gouraud-schattiert</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <source>Flat + Wireframe</source>
        <translation>Flach + Drahtgitter</translation>
    </message>
    <message>
        <source>Show Objects</source>
        <translation>Objekte zeigen</translation>
    </message>
    <message>
        <source>Hide Objects</source>
        <translation>Objekte verbergen</translation>
    </message>
    <message>
        <source>Toggle Show/Hide	S</source>
        <translation>Zeigen/Verbergen	S</translation>
    </message>
    <message>
        <source>Toggle Model	M</source>
        <translation>Modell ein/aus	M</translation>
    </message>
    <message>
        <source>Toggle Basis	T</source>
        <translation>Basis ein/aus	T</translation>
    </message>
    <message>
        <source>Toggle Wax Layer	W</source>
        <translation>Wachsschicht ein/aus	W</translation>
    </message>
    <message>
        <source>Toggle Occlusal Plane	P</source>
        <translation>Okklusionsebene ein/aus	P</translation>
    </message>
    <message>
        <source>Toggle Implant Cylinders	C</source>
        <translation>Implantatzylinder ein/aus	C</translation>
    </message>
    <message>
        <source>&amp;Analysis</source>
        <translation>&amp;Analyse</translation>
    </message>
    <message>
        <source>Point Distance 3D</source>
        <translation>Punktabstand 3D</translation>
    </message>
    <message>
        <source>Point Distance 2D</source>
        <translation>Punktabstand 2D</translation>
    </message>
    <message>
        <source>Material Thickness</source>
        <translation>Materialstärke</translation>
    </message>
    <message>
        <source>&amp;Display</source>
        <translation>An&amp;zeige</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Drehung</translation>
    </message>
    <message>
        <source>X-Axis</source>
        <translation>X-Achse</translation>
    </message>
    <message>
        <source>Y-Axis</source>
        <translation>Y-Achse</translation>
    </message>
    <message>
        <source>Z-Axis</source>
        <translation>Z-Achse</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Frei</translation>
    </message>
    <message>
        <source>Predefined Views</source>
        <translation>Vordefinierte Ansichten</translation>
    </message>
    <message>
        <source>Top	Ctrl+F2</source>
        <translation>Oben	Strg+F2</translation>
    </message>
    <message>
        <source>Bottom	Ctrl+F3</source>
        <translation>Unten	Strg+F3</translation>
    </message>
    <message>
        <source>Left	Ctrl+F4</source>
        <translation>Links	Strg+F4</translation>
    </message>
    <message>
        <source>Right	Ctrl+F5</source>
        <translation>Rechts	Strg+F5</translation>
    </message>
    <message>
        <source>Front	Ctrl+F6</source>
        <translation>Vorn	Strg+F6</translation>
    </message>
    <message>
        <source>Back	Ctrl+F7</source>
        <translation>Hinten	Strg+F7</translation>
    </message>
    <message>
        <source>Isometric	Ctrl+F8</source>
        <translation>Isometrisch	Strg+F8</translation>
    </message>
    <message>
        <source>&amp;Reset View</source>
        <translation>Ansicht &amp;zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;Center View	F6</source>
        <translation>Ansicht &amp;zentrieren	F6</translation>
    </message>
    <message>
        <source>Ignore Colors</source>
        <translation>Farben ignorieren</translation>
    </message>
    <message>
        <source>Draw Grid	Ctrl+G</source>
        <translation>Raster zeichnen	Strg+G</translation>
    </message>
    <message>
        <source>&amp;Set Rotation Point</source>
        <translation>&amp;Drehpunkt setzen</translation>
    </message>
    <message>
        <source>Rectangular &amp;Zoom</source>
        <translation>Rechteck&amp;zoom</translation>
    </message>
    <message>
        <source>S&amp;tore Viewport</source>
        <translation>Blickpunkt &amp;speichern</translation>
    </message>
    <message>
        <source>R&amp;estore Viewport</source>
        <translation>Blickpunkt &amp;wiederherstellen</translation>
    </message>
    <message>
        <source>Snap Screen	Ctrl+C</source>
        <translation>Bildschirmfoto	Strg+C</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Tool Bar</source>
        <translation>Symbolleiste</translation>
    </message>
    <message>
        <source>Status Bar</source>
        <translation>Statusleiste</translation>
    </message>
    <message>
        <source>Customizing...</source>
        <translation>Anpassen...</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>Optionen...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Update Libraries</source>
        <translation>Bibliotheken aktualisieren</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>&amp;Info...</translation>
    </message>
    <message>
        <source>Open Workspace</source>
        <translation>Arbeitsbereich öffnen</translation>
    </message>
    <message>
        <source>Save Workspace</source>
        <translation>Arbeitsbereich speichern</translation>
    </message>
    <message>
        <source>Add Workspace</source>
        <translation>Arbeitsbereich hinzufügen</translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>Delete Objects</source>
        <comment>267</comment>
        <translation>Objekte löschen</translation>
    </message>
    <message>
        <source>Point Distance 3D</source>
        <comment>531</comment>
        <translation>Punktabstand 3D</translation>
    </message>
    <message>
        <source>Point Distance 2D</source>
        <comment>532</comment>
        <translation>Punktabstand 2D</translation>
    </message>
    <message>
        <source>Show Objects</source>
        <comment>533</comment>
        <translation>Objekte anzeigen</translation>
    </message>
    <message>
        <source>Hide Objects</source>
        <comment>534</comment>
        <translation>Objekte verbergen</translation>
    </message>
    <message>
        <source>Draw Meshes Flat-Shaded</source>
        <comment>535</comment>
        <translation>Netze flach schattiert zeichnen</translation>
    </message>
    <message>
        <source>Draw Meshes Gouraud-Shaded</source>
        <comment>536</comment>
        <translation>Netze Gouraud-schattiert zeichnen</translation>
    </message>
    <message>
        <source>Draw Meshes As Meshes</source>
        <comment>537</comment>
        <translation>Netze als Gitter zeichnen</translation>
    </message>
    <message>
        <source>Draw Meshes As Points</source>
        <comment>538</comment>
        <translation>Netze als Punkte zeichnen</translation>
    </message>
    <message>
        <source>Draw Meshes Transparent</source>
        <comment>539</comment>
        <translation>Netze transparent zeichnen</translation>
    </message>
    <message>
        <source>Object Color</source>
        <comment>540</comment>
        <translation>Objektfarbe</translation>
    </message>
    <message>
        <source>Draw Meshes Flat-Shaded + Wireframe</source>
        <comment>541</comment>
        <translation>Netze flach schattiert mit Gitter zeichnen</translation>
    </message>
    <message>
        <source>Inverts the display colours
Invert Colours</source>
        <comment>107</comment>
        <translation>Kehrt die Anzeigefarben um
Farben umkehren</translation>
    </message>
    <message>
        <source>Shows or hides the normals of all objects
Toggle Normals</source>
        <comment>110</comment>
        <translation>Zeigt oder verbirgt die Normalen aller Objekte
Normalen ein/aus</translation>
    </message>
    <message>
        <source>Tessaly
Tessaly


Tessaly.Document
Tessaly Document</source>
        <comment>128</comment>
        <translation>Tessaly
Tessaly


Tessaly.Document
Tessaly-Dokument</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <comment>145</comment>
        <translation>Symbolleiste</translation>
    </message>
    <message>
        <source>Untitled</source>
        <comment>169</comment>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>Select database folder:</source>
        <comment>170</comment>
        <translation>Datenbankordner wählen:</translation>
    </message>
    <message>
        <source>You did not select a database folder! The application won't run correctly!</source>
        <comment>171</comment>
        <translation>Sie haben keinen Datenbankordner gewählt! Das Programm wird nicht richtig arbeiten!</translation>
    </message>
    <message>
        <source>Import Working Model</source>
        <comment>185</comment>
        <translation>Arbeitsmodell importieren</translation>
    </message>
    <message>
        <source>Import Antagonist</source>
        <comment>186</comment>
        <translation>Gegenbiss importieren</translation>
    </message>
    <message>
        <source>Saving order...</source>
        <comment>191</comment>
        <translation>Auftrag wird gespeichert...</translation>
    </message>
    <message>
        <source>Error reading order!</source>
        <comment>192</comment>
        <translation>Fehler beim Lesen des Auftrags!</translation>
    </message>
    <message>
        <source>Loading order...</source>
        <comment>193</comment>
        <translation>Auftrag wird geladen...</translation>
    </message>
    <message>
        <source>Do you really want to delete this order?</source>
        <comment>194</comment>
        <translation>Möchten Sie diesen Auftrag wirklich löschen?</translation>
    </message>
    <message>
        <source>Ready</source>
        <comment>201</comment>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Processing...</source>
        <comment>204</comment>
        <translation>Verarbeitung...</translation>
    </message>
    <message>
        <source>Autosave...</source>
        <comment>222</comment>
        <translation>Automatische Sicherung...</translation>
    </message>
    <message>
        <source>Error loading data!</source>
        <comment>223</comment>
        <translation>Fehler beim Laden der Daten!</translation>
    </message>
    <message>
        <source>Do you want to load this file?</source>
        <comment>224</comment>
        <translation>Möchten Sie diese Datei laden?</translation>
    </message>
    <message>
        <source>Autosave file dectected</source>
        <comment>225</comment>
        <translation>Automatisch gesicherte Datei gefunden</translation>
    </message>
    <message>
        <source>Unable to create database folder</source>
        <comment>226</comment>
        <translation>Der Datenbankordner kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Copy database...</source>
        <comment>227</comment>
        <translation>Datenbank wird kopiert...</translation>
    </message>
    <message>
        <source>Error copying database!</source>
        <comment>228</comment>
        <translation>Fehler beim Kopieren der Datenbank!</translation>
    </message>
    <message>
        <source>Job-ID</source>
        <comment>231</comment>
        <translation>Auftrags-Nr.</translation>
    </message>
    <message>
        <source>Patient</source>
        <comment>232</comment>
        <translation>Patient</translation>
    </message>
    <message>
        <source>Creation Date</source>
        <comment>233</comment>
        <translation>Erstellungsdatum</translation>
    </message>
    <message>
        <source>Dentist</source>
        <comment>234</comment>
        <translation>Zahnarzt</translation>
    </message>
    <message>
        <source>Technician</source>
        <comment>235</comment>
        <translation>Techniker</translation>
    </message>
    <message>
        <source>Processing State</source>
        <comment>236</comment>
        <translation>Bearbeitungsstand</translation>
    </message>
    <message>
        <source>Comment</source>
        <comment>237</comment>
        <translation>Kommentar</translation>
    </message>
    <message>
        <source>Selected language extension not found.
Using English as default.</source>
        <comment>254</comment>
        <translation>Die gewählte Spracherweiterung wurde nicht gefunden.
Es wird Englisch verwendet.</translation>
    </message>
    <message>
        <source>Language will be changed after restart of application.</source>
        <comment>255</comment>
        <translation>Die Sprache wird nach einem Neustart des Programms gewechselt.</translation>
    </message>
    <message>
        <source>MRU-File %s no longer valid!</source>
        <comment>257</comment>
        <translation>Die zuletzt benutzte Datei %s ist nicht mehr gültig!</translation>
    </message>
    <message>
        <source>Unable to load %s!</source>
        <comment>258</comment>
        <translation>%s kann nicht geladen werden!</translation>
    </message>
    <message>
        <source>Meshes (*.stl; *.ply; *.obj)</source>
        <comment>259</comment>
        <translation>Netze (*.stl; *.ply; *.obj)</translation>
    </message>
    <message>
        <source>%s o&apos;clock</source>
        <comment>260</comment>
        <translation>%s Uhr</translation>
    </message>
    <message>
        <source>Undo </source>
        <comment>264</comment>
        <translation>Rückgängig </translation>
    </message>
    <message>
        <source>	Ctrl+Z</source>
        <comment>265</comment>
        <translation>	Strg+Z</translation>
    </message>
    <message>
        <source>Undo</source>
        <comment>266</comment>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Dimensions resetted!</source>
        <comment>313</comment>
        <translation>Abmessungen zurückgesetzt!</translation>
    </message>
    <message>
        <source>Import Wax-Up</source>
        <comment>378</comment>
        <translation>Wax-up importieren</translation>
    </message>
    <message>
        <source>English</source>
        <comment>383</comment>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>German</source>
        <comment>384</comment>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>Invalid parameters!</source>
        <comment>442</comment>
        <translation>Ungültige Parameter!</translation>
    </message>
    <message>
        <source>Order</source>
        <comment>443</comment>
        <translation>Auftrag</translation>
    </message>
    <message>
        <source>Import</source>
        <comment>444</comment>
        <translation>Import</translation>
    </message>
    <message>
        <source>Direction</source>
        <comment>445</comment>
        <translation>Richtung</translation>
    </message>
    <message>
        <source>Block Out</source>
        <comment>446</comment>
        <translation>Ausblocken</translation>
    </message>
    <message>
        <source>Contour</source>
        <comment>447</comment>
        <translation>Kontur</translation>
    </message>
    <message>
        <source>Design</source>
        <comment>448</comment>
        <translation>Gestaltung</translation>
    </message>
    <message>
        <source>Attachment</source>
        <comment>449</comment>
        <translation>Anbauteile</translation>
    </message>
    <message>
        <source>Modify</source>
        <comment>450</comment>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Finalize</source>
        <comment>451</comment>
        <translation>Abschluss</translation>
    </message>
    <message>
        <source>Select import folder:</source>
        <comment>462</comment>
        <translation>Importordner wählen:</translation>
    </message>
    <message>
        <source>Select export folder:</source>
        <comment>463</comment>
        <translation>Exportordner wählen:</translation>
    </message>
    <message>
        <source>Import Library</source>
        <comment>482</comment>
        <translation>Bibliothek importieren</translation>
    </message>
    <message>
        <source>Library (*.bin)</source>
        <comment>483</comment>
        <translation>Bibliothek (*.bin)</translation>
    </message>
    <message>
        <source>Implant library successfully updated!</source>
        <comment>484</comment>
        <translation>Implantatbibliothek erfolgreich aktualisiert!</translation>
    </message>
    <message>
        <source>Error updating implant library!</source>
        <comment>485</comment>
        <translation>Fehler beim Aktualisieren der Implantatbibliothek!</translation>
    </message>
    <message>
        <source>Material library successfully updated!</source>
        <comment>486</comment>
        <translation>Materialbibliothek erfolgreich aktualisiert!</translation>
    </message>
    <message>
        <source>Error updating material library!</source>
        <comment>487</comment>
        <translation>Fehler beim Aktualisieren der Materialbibliothek!</translation>
    </message>
    <message>
        <source>Error analysing command line!</source>
        <comment>488</comment>
        <translation>Fehler beim Auswerten der Befehlszeile!</translation>
    </message>
    <message>
        <source>The order could not be deleted!</source>
        <comment>5001</comment>
        <translation>Der Auftrag konnte nicht gelöscht werden!</translation>
    </message>
    <message>
        <source>Rotates the view freely with the mouse
Free Rotation</source>
        <comment>32786</comment>
        <translation>Dreht die Ansicht frei mit der Maus
Freie Drehung</translation>
    </message>
    <message>
        <source>Shows all objects from the top
Reset View</source>
        <comment>32797</comment>
        <translation>Zeigt alle Objekte von oben
Ansicht zurücksetzen</translation>
    </message>
    <message>
        <source>Fits the view to all objects
Center View</source>
        <comment>32805</comment>
        <translation>Passt die Ansicht an alle Objekte an
Ansicht zentrieren</translation>
    </message>
    <message>
        <source>Opens a Moldara workspace
Open Workspace</source>
        <comment>32809</comment>
        <translation>Öffnet einen Moldara-Arbeitsbereich
Arbeitsbereich öffnen</translation>
    </message>
    <message>
        <source>Saves a Moldara workspace
Save Workspace</source>
        <comment>32810</comment>
        <translation>Speichert einen Moldara-Arbeitsbereich
Arbeitsbereich speichern</translation>
    </message>
    <message>
        <source>Restores the stored viewpoint
Restore Viewport</source>
        <comment>32821</comment>
        <translation>Stellt den gespeicherten Blickpunkt wieder her
Blickpunkt wiederherstellen</translation>
    </message>
    <message>
        <source>Shows information on an object
Object Info</source>
        <comment>32825</comment>
        <translation>Zeigt Informationen zu einem Objekt
Objektinfo</translation>
    </message>
    <message>
        <source>Deletes objects
Delete Objects</source>
        <comment>32827</comment>
        <translation>Löscht Objekte
Objekte löschen</translation>
    </message>
    <message>
        <source>Stores the current viewpoint
Store Viewport</source>
        <comment>32828</comment>
        <translation>Speichert den aktuellen Blickpunkt
Blickpunkt speichern</translation>
    </message>
    <message>
        <source>Changes the program options
Options</source>
        <comment>32829</comment>
        <translation>Ändert die Programmoptionen
Optionen</translation>
    </message>
    <message>
        <source>Imports an object
Import</source>
        <comment>32870</comment>
        <translation>Importiert ein Objekt
Importieren</translation>
    </message>
    <message>
        <source>Deletes all objects from memory
Clear All </source>
        <comment>32900</comment>
        <translation>Löscht alle Objekte aus dem Speicher
Alle löschen </translation>
    </message>
    <message>
        <source>Opens or closes the output window
Toggle OutputWindow</source>
        <comment>32904</comment>
        <translation>Öffnet oder schließt das Ausgabefenster
Ausgabefenster ein/aus</translation>
    </message>
    <message>
        <source>Picks the centre of rotation
Set Rotation Point</source>
        <comment>32909</comment>
        <translation>Wählt den Drehpunkt
Drehpunkt setzen</translation>
    </message>
    <message>
        <source>Zooms into a rectangle
Rectangular Zoom</source>
        <comment>32910</comment>
        <translation>Vergrößert ein Rechteck
Rechteckzoom</translation>
    </message>
    <message>
        <source>Measures the distance of two points
Point Distance 3D</source>
        <comment>32926</comment>
        <translation>Misst den Abstand zweier Punkte
Punktabstand 3D</translation>
    </message>
    <message>
        <source>Splits mesh into distinct meshes
Split</source>
        <comment>32970</comment>
        <translation>Teilt ein Netz in getrennte Netze
Teilen</translation>
    </message>
    <message>
        <source>Inverts all normals
Invert Normals</source>
        <comment>32986</comment>
        <translation>Kehrt alle Normalen um
Normalen umkehren</translation>
    </message>
    <message>
        <source>Shows objects
Show Objects</source>
        <comment>33042</comment>
        <translation>Zeigt Objekte
Objekte zeigen</translation>
    </message>
    <message>
        <source>Hides objects
Hide Objects</source>
        <comment>33043</comment>
        <translation>Verbirgt Objekte
Objekte verbergen</translation>
    </message>
    <message>
        <source>Colours the objects one by one
Mosaic</source>
        <comment>33049</comment>
        <translation>Färbt die Objekte einzeln
Mosaik</translation>
    </message>
    <message>
        <source>Draws objects as points
Points</source>
        <comment>33050</comment>
        <translation>Zeichnet Objekte als Punkte
Punkte</translation>
    </message>
    <message>
        <source>Draws objects as wire frames
Wireframe</source>
        <comment>33051</comment>
        <translation>Zeichnet Objekte als Drahtgitter
Drahtgitter</translation>
    </message>
    <message>
        <source>Draws objects flat-shaded
Flat-Shaded</source>
        <comment>33054</comment>
        <translation>Zeichnet Objekte flach schattiert
Flach schattiert</translation>
    </message>
    <message>
        <source>Draws objects smoothly shaded
Gouraud-Shaded</source>
        <comment>33055</comment>
        <translation>Zeichnet Objekte glatt schattiert
Gouraud-schattiert</translation>
    </message>
    <message>
        <source>Draws objects transparent
Transparent</source>
        <comment>33056</comment>
        <translation>Zeichnet Objekte durchsichtig
Transparent</translation>
    </message>
    <message>
        <source>Changes the colour of objects
Object Color</source>
        <comment>33067</comment>
        <translation>Ändert die Farbe von Objekten
Objektfarbe</translation>
    </message>
    <message>
        <source>Shows hidden and hides shown objects
Toggle Show/Hide</source>
        <comment>33069</comment>
        <translation>Zeigt verborgene und verbirgt gezeigte Objekte
Zeigen/Verbergen</translation>
    </message>
    <message>
        <source>Merges meshes into a single one
Merge Meshes</source>
        <comment>33074</comment>
        <translation>Vereinigt Netze zu einem einzigen
Netze vereinigen</translation>
    </message>
    <message>
        <source>Copies the view to the clipboard
Snap Screen</source>
        <comment>33158</comment>
        <translation>Kopiert die Ansicht in die Zwischenablage
Bildschirmfoto</translation>
    </message>
    <message>
        <source>Adds a Moldara workspace
Add Workspace</source>
        <comment>33181</comment>
        <translation>Fügt einen Moldara-Arbeitsbereich hinzu
Arbeitsbereich hinzufügen</translation>
    </message>
    <message>
        <source>Draws objects flat-shaded with wire frame
Flat + Wireframe</source>
        <comment>33215</comment>
        <translation>Zeichnet Objekte flach schattiert mit Drahtgitter
Flach + Drahtgitter</translation>
    </message>
    <message>
        <source>Clips a mesh
Clip Mesh</source>
        <comment>33249</comment>
        <translation>Schneidet ein Netz mit einer Ebene
Netz schneiden</translation>
    </message>
    <message>
        <source>Looks from the top
Top</source>
        <comment>33296</comment>
        <translation>Blick von oben
Oben</translation>
    </message>
    <message>
        <source>Looks from the bottom
Bottom</source>
        <comment>33297</comment>
        <translation>Blick von unten
Unten</translation>
    </message>
    <message>
        <source>Looks from the left
Left</source>
        <comment>33298</comment>
        <translation>Blick von links
Links</translation>
    </message>
    <message>
        <source>Looks from the right
Right</source>
        <comment>33299</comment>
        <translation>Blick von rechts
Rechts</translation>
    </message>
    <message>
        <source>Looks from the front
Front</source>
        <comment>33300</comment>
        <translation>Blick von vorn
Vorn</translation>
    </message>
    <message>
        <source>Looks from the back
Back</source>
        <comment>33301</comment>
        <translation>Blick von hinten
Hinten</translation>
    </message>
    <message>
        <source>Looks from an isometric direction
Isometric</source>
        <comment>33302</comment>
        <translation>Isometrischer Blick
Isometrisch</translation>
    </message>
    <message>
        <source>Rotates about the screen's X axis
X-Axis</source>
        <comment>33308</comment>
        <translation>Dreht um die X-Achse des Bildschirms
X-Achse</translation>
    </message>
    <message>
        <source>Rotates about the screen's Y axis
Y-Axis</source>
        <comment>33309</comment>
        <translation>Dreht um die Y-Achse des Bildschirms
Y-Achse</translation>
    </message>
    <message>
        <source>Rotates about the screen's Z axis
Z-Axis</source>
        <comment>33310</comment>
        <translation>Dreht um die Z-Achse des Bildschirms
Z-Achse</translation>
    </message>
    <message>
        <source>Meshes polygon
Mesh Polygon</source>
        <comment>33340</comment>
        <translation>Vernetzt ein Polygon
Polygon vernetzen</translation>
    </message>
    <message>
        <source>Fills small holes
Small Holes</source>
        <comment>33434</comment>
        <translation>Füllt kleine Löcher
Kleine Löcher</translation>
    </message>
    <message>
        <source>Shows or hides the millimetre grid
Draw Grid</source>
        <comment>33479</comment>
        <translation>Zeigt oder verbirgt das Millimeterraster
Raster zeichnen</translation>
    </message>
    <message>
        <source>Measures a distance in the screen plane
Point Distance 2D</source>
        <comment>33500</comment>
        <translation>Misst einen Abstand in der Bildschirmebene
Punktabstand 2D</translation>
    </message>
    <message>
        <source>Open an existing order
Open Order</source>
        <comment>33615</comment>
        <translation>Öffnet einen vorhandenen Auftrag
Auftrag öffnen</translation>
    </message>
    <message>
        <source>Create a new order
New Order</source>
        <comment>33621</comment>
        <translation>Legt einen neuen Auftrag an
Neuer Auftrag</translation>
    </message>
    <message>
        <source>Exports the final object
Export Object</source>
        <comment>33645</comment>
        <translation>Exportiert das fertige Objekt
Objekt exportieren</translation>
    </message>
    <message>
        <source>Shows the material thickness
Material Thickness</source>
        <comment>33662</comment>
        <translation>Zeigt die Materialstärke
Materialstärke</translation>
    </message>
    <message>
        <source>Draws meshes without their vertex colours
Ignore Colors</source>
        <comment>33702</comment>
        <translation>Zeichnet Netze ohne ihre Punktfarben
Farben ignorieren</translation>
    </message>
    <message>
        <source>Shows or hides the wax layer
Toggle Wax Layer</source>
        <comment>33708</comment>
        <translation>Zeigt oder verbirgt die Wachsschicht
Wachsschicht ein/aus</translation>
    </message>
    <message>
        <source>Shows or hides the model
Toggle Model</source>
        <comment>33711</comment>
        <translation>Zeigt oder verbirgt das Modell
Modell ein/aus</translation>
    </message>
    <message>
        <source>Shows or hides the basis
Toggle Basis</source>
        <comment>33714</comment>
        <translation>Zeigt oder verbirgt die Basis
Basis ein/aus</translation>
    </message>
    <message>
        <source>Shows or hides the occlusal plane
Toggle Occlusal Plane</source>
        <comment>33717</comment>
        <translation>Zeigt oder verbirgt die Okklusionsebene
Okklusionsebene ein/aus</translation>
    </message>
    <message>
        <source>Customizes the software using individual logo and /or geometries
Customizing</source>
        <comment>33718</comment>
        <translation>Passt die Software mit eigenem Logo und/oder Geometrien an
Anpassen</translation>
    </message>
    <message>
        <source>Defines material parameters
Materials</source>
        <comment>33719</comment>
        <translation>Legt die Materialparameter fest
Materialien</translation>
    </message>
    <message>
        <source>Updates the implant and/or material library
Update Libraries</source>
        <comment>33738</comment>
        <translation>Aktualisiert die Implantat- und/oder Materialbibliothek
Bibliotheken aktualisieren</translation>
    </message>
    <message>
        <source>Shows or hides the implant cylinders
Toggle Implant Cylinders</source>
        <comment>33740</comment>
        <translation>Zeigt oder verbirgt die Implantatzylinder
Implantatzylinder ein/aus</translation>
    </message>
    <message>
        <source>Lumidra base</source>
        <comment>57344</comment>
        <translation>Lumidra base</translation>
    </message>
    <message>
        <source>Changes the printer and the page settings
Print Setup</source>
        <comment>57606</comment>
        <translation>Ändert Drucker und Seiteneinstellungen
Druckeinrichtung</translation>
    </message>
    <message>
        <source>Prints the view
Print</source>
        <comment>57607</comment>
        <translation>Druckt die Ansicht
Drucken</translation>
    </message>
    <message>
        <source>Shows the printed page
Print Preview</source>
        <comment>57609</comment>
        <translation>Zeigt die gedruckte Seite
Druckvorschau</translation>
    </message>
    <message>
        <source>Undoes the last operation
Undo</source>
        <comment>57643</comment>
        <translation>Macht den letzten Schritt rückgängig
Rückgängig</translation>
    </message>
    <message>
        <source>Shows the program version
About</source>
        <comment>57664</comment>
        <translation>Zeigt die Programmversion
Info</translation>
    </message>
    <message>
        <source>Ends the program
Exit</source>
        <comment>57665</comment>
        <translation>Beendet das Programm
Beenden</translation>
    </message>
    <message>
        <source>Shows or hides the tool bar
Toggle ToolBar</source>
        <comment>59392</comment>
        <translation>Zeigt oder verbirgt die Symbolleiste
Symbolleiste ein/aus</translation>
    </message>
    <message>
        <source>Shows or hides the status bar
Toggle StatusBar</source>
        <comment>59393</comment>
        <translation>Zeigt oder verbirgt die Statusleiste
Statusleiste ein/aus</translation>
    </message>
    <message>
        <source>LMB to pick, DoubleClick LMB to end</source>
        <comment>134</comment>
        <translation>LMT zum Picken, Doppelklick LMT zum Beenden</translation>
    </message>
    <message>
        <source>Freehand, correct, accept or cancel contour definition</source>
        <comment>202</comment>
        <translation>Freihand, korrigieren, übernehmen oder Konturdefinition abbrechen</translation>
    </message>
    <message>
        <source>Retention Area</source>
        <comment>241</comment>
        <translation>Retentionsbereich</translation>
    </message>
    <message>
        <source>Freehand, correct, accept or cancel contour definition, ENTER to toggle antagonist</source>
        <comment>252</comment>
        <translation>Freihand, korrigieren, übernehmen oder Konturdefinition abbrechen, ENTER schaltet den Antagonisten um</translation>
    </message>
    <message>
        <source>Upper Base</source>
        <comment>295</comment>
        <translation>Oberkieferbasis</translation>
    </message>
    <message>
        <source>Skeletonize</source>
        <comment>296</comment>
        <translation>Skelettieren</translation>
    </message>
    <message>
        <source>Enhancement</source>
        <comment>297</comment>
        <translation>Verstärkung</translation>
    </message>
    <message>
        <source>Define Contour</source>
        <comment>298</comment>
        <translation>Kontur definieren</translation>
    </message>
    <message>
        <source>Occlusal Rest</source>
        <comment>299</comment>
        <translation>Okklusale Auflage</translation>
    </message>
    <message>
        <source>Margin Line</source>
        <comment>324</comment>
        <translation>Präparationsgrenze</translation>
    </message>
    <message>
        <source>Reduction Area</source>
        <comment>346</comment>
        <translation>Reduktionsbereich</translation>
    </message>
    <message>
        <source>Insert Cut</source>
        <comment>364</comment>
        <translation>Schnitt einfügen</translation>
    </message>
    <message>
        <source>Retention Beads</source>
        <comment>365</comment>
        <translation>Retentionsperlen</translation>
    </message>
    <message>
        <source>Boundary</source>
        <comment>391</comment>
        <translation>Begrenzung</translation>
    </message>
    <message>
        <source>Area</source>
        <comment>409</comment>
        <translation>Bereich</translation>
    </message>
    <message>
        <source>Freehand or cancel contour definition</source>
        <comment>528</comment>
        <translation>Freihand oder Konturdefinition abbrechen</translation>
    </message>
</context>
</TS>
