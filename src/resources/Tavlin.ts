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
    <name>CKerbixCustomizingDlg</name>
    <message>
        <source>Customizing</source>
        <translation>Anpassen</translation>
    </message>
    <message>
        <source>Custom Elements:</source>
        <translation>Eigene Elemente:</translation>
    </message>
    <message>
        <source>Import Elements</source>
        <translation>Elemente importieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>CKerbixMaterialDlg</name>
    <message>
        <source>Material Definitions</source>
        <translation>Materialdefinitionen</translation>
    </message>
    <message>
        <source>Material:</source>
        <translation>Material:</translation>
    </message>
    <message>
        <source>Thickness</source>
        <translation>Stärke</translation>
    </message>
    <message>
        <source>General:</source>
        <translation>Allgemein:</translation>
    </message>
    <message>
        <source>Boundary:</source>
        <translation>Rand:</translation>
    </message>
    <message>
        <source>Spacer</source>
        <translation>Platzhalter</translation>
    </message>
    <message>
        <source>Local:</source>
        <translation>Lokal:</translation>
    </message>
    <message>
        <source>Beading</source>
        <translation>Wulst</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation>Höhe:</translation>
    </message>
    <message>
        <source>General Thickness:</source>
        <translation>Allgemeine Stärke:</translation>
    </message>
    <message>
        <source>Local Thickness:</source>
        <translation>Lokale Stärke:</translation>
    </message>
    <message>
        <source>Inside</source>
        <translation>Innen</translation>
    </message>
    <message>
        <source>Outside</source>
        <translation>Außen</translation>
    </message>
    <message>
        <source>Both</source>
        <translation>Beide</translation>
    </message>
    <message>
        <source>Retention Area</source>
        <translation>Retentionsbereich</translation>
    </message>
    <message>
        <source>Diameter:</source>
        <translation>Durchmesser:</translation>
    </message>
    <message>
        <source>Distance:</source>
        <translation>Abstand:</translation>
    </message>
    <message>
        <source>Hole Area</source>
        <translation>Lochbereich</translation>
    </message>
    <message>
        <source>Diameter 2:</source>
        <translation>Durchmesser 2:</translation>
    </message>
    <message>
        <source>Add Hole</source>
        <translation>Loch hinzufügen</translation>
    </message>
    <message>
        <source>Diameter2:</source>
        <translation>Durchmesser2:</translation>
    </message>
    <message>
        <source>Store</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>CKerbixWizardDlg</name>
    <message>
        <source>--&gt;</source>
        <translation>--&gt;</translation>
    </message>
    <message>
        <source>&lt;--</source>
        <translation>&lt;--</translation>
    </message>
    <message>
        <source>Add Beading</source>
        <translation>Randwulst hinzufügen</translation>
    </message>
    <message>
        <source>Add Engraving</source>
        <translation>Gravur hinzufügen</translation>
    </message>
    <message>
        <source>Add Gingiva Stops</source>
        <translation>Gingiva-Stopps hinzufügen</translation>
    </message>
    <message>
        <source>Add Hole Area</source>
        <translation>Lochbereich hinzufügen</translation>
    </message>
    <message>
        <source>Add Holes</source>
        <translation>Löcher hinzufügen</translation>
    </message>
    <message>
        <source>Add Implant Hole</source>
        <translation>Implantatloch hinzufügen</translation>
    </message>
    <message>
        <source>Add Material</source>
        <translation>Material auftragen</translation>
    </message>
    <message>
        <source>Add Retention Area</source>
        <translation>Retentionsbereich hinzufügen</translation>
    </message>
    <message>
        <source>Add Wax Geometry</source>
        <translation>Wachsgeometrie hinzufügen</translation>
    </message>
    <message>
        <source>Adjust Wax</source>
        <translation>Wachs anpassen</translation>
    </message>
    <message>
        <source>Attach Elements</source>
        <translation>Elemente anbringen</translation>
    </message>
    <message>
        <source>Attach Occlusal Rim</source>
        <translation>Bisswall anbringen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Both</source>
        <translation>Beide</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cap Height:</source>
        <translation>Kappenhöhe:</translation>
    </message>
    <message>
        <source>Channel Height:</source>
        <translation>Kanalhöhe:</translation>
    </message>
    <message>
        <source>Comment:</source>
        <translation>Kommentar:</translation>
    </message>
    <message>
        <source>Date:</source>
        <translation>Datum:</translation>
    </message>
    <message>
        <source>Decrease:</source>
        <translation>Verringern:</translation>
    </message>
    <message>
        <source>Define Contour</source>
        <translation>Kontur festlegen</translation>
    </message>
    <message>
        <source>Define Local Area</source>
        <translation>Lokalen Bereich festlegen</translation>
    </message>
    <message>
        <source>Define Occlusal Plane</source>
        <translation>Okklusionsebene festlegen</translation>
    </message>
    <message>
        <source>Define Stuff</source>
        <translation>Festlegen</translation>
    </message>
    <message>
        <source>Define Vestibular Fold</source>
        <translation>Umschlagfalte festlegen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete Elements</source>
        <translation>Elemente löschen</translation>
    </message>
    <message>
        <source>Delete Implant</source>
        <translation>Implantat löschen</translation>
    </message>
    <message>
        <source>Show Flaws</source>
        <translation>Fehler zeigen</translation>
    </message>
    <message>
        <source>Dentist:</source>
        <translation>Zahnarzt:</translation>
    </message>
    <message>
        <source>Depth:</source>
        <translation>Tiefe:</translation>
    </message>
    <message>
        <source>Diameter:</source>
        <translation>Durchmesser:</translation>
    </message>
    <message>
        <source>Diameter: </source>
        <translation>Durchmesser: </translation>
    </message>
    <message>
        <source>Distance:</source>
        <translation>Abstand:</translation>
    </message>
    <message>
        <source>Edge:</source>
        <translation>Rand:</translation>
    </message>
    <message>
        <source>Element:</source>
        <translation>Element:</translation>
    </message>
    <message>
        <source>Engraved:</source>
        <translation>Vertieft:</translation>
    </message>
    <message>
        <source>Export Object</source>
        <translation>Objekt exportieren</translation>
    </message>
    <message>
        <source>Finalize Object</source>
        <translation>Objekt fertigstellen</translation>
    </message>
    <message>
        <source>Front Width:</source>
        <translation>Breite vorne:</translation>
    </message>
    <message>
        <source>General Thickness:</source>
        <translation>Allgemeine Stärke:</translation>
    </message>
    <message>
        <source>General:</source>
        <translation>Allgemein:</translation>
    </message>
    <message>
        <source>Geometry:</source>
        <translation>Geometrie:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation>Höhe:</translation>
    </message>
    <message>
        <source>Ignore Color Marking</source>
        <translation>Farbmarkierung ignorieren</translation>
    </message>
    <message>
        <source>Import Model</source>
        <translation>Modell importieren</translation>
    </message>
    <message>
        <source>Indication:</source>
        <translation>Indikation:</translation>
    </message>
    <message>
        <source>Inner Diameter:</source>
        <translation>Innendurchmesser:</translation>
    </message>
    <message>
        <source>Inside</source>
        <translation>Innen</translation>
    </message>
    <message>
        <source>Invert Selection</source>
        <translation>Auswahl umkehren</translation>
    </message>
    <message>
        <source>Job-ID:</source>
        <translation>Auftrags-ID:</translation>
    </message>
    <message>
        <source>Label:</source>
        <translation>Beschriftung:</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Left Width:</source>
        <translation>Breite links:</translation>
    </message>
    <message>
        <source>Length:</source>
        <translation>Länge:</translation>
    </message>
    <message>
        <source>Local Edge Thinning</source>
        <translation>Lokale Randverdünnung</translation>
    </message>
    <message>
        <source>Local Thickness:</source>
        <translation>Lokale Stärke:</translation>
    </message>
    <message>
        <source>Local:</source>
        <translation>Lokal:</translation>
    </message>
    <message>
        <source>Locate Implant</source>
        <translation>Implantat positionieren</translation>
    </message>
    <message>
        <source>Manual Axis</source>
        <translation>Manuelle Achse</translation>
    </message>
    <message>
        <source>Manual Block Out</source>
        <translation>Manuell ausblocken</translation>
    </message>
    <message>
        <source>Material Thickness</source>
        <translation>Materialstärke</translation>
    </message>
    <message>
        <source>Material:</source>
        <translation>Material:</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Notch Type:</source>
        <translation>Kerbenform:</translation>
    </message>
    <message>
        <source>Notch distance:</source>
        <translation>Kerbenabstand:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Occlusal Distance:</source>
        <translation>Okklusaler Abstand:</translation>
    </message>
    <message>
        <source>Outer Diameter:</source>
        <translation>Außendurchmesser:</translation>
    </message>
    <message>
        <source>Outside</source>
        <translation>Außen</translation>
    </message>
    <message>
        <source>Patient:</source>
        <translation>Patient:</translation>
    </message>
    <message>
        <source>Post Diameter:</source>
        <translation>Pfostendurchmesser:</translation>
    </message>
    <message>
        <source>Post Height:</source>
        <translation>Pfostenhöhe:</translation>
    </message>
    <message>
        <source>Radius:</source>
        <translation>Radius:</translation>
    </message>
    <message>
        <source>Remove Material</source>
        <translation>Material abtragen</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Right Width:</source>
        <translation>Breite rechts:</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Smoothing</source>
        <translation>Glätten</translation>
    </message>
    <message>
        <source>Spacer</source>
        <translation>Platzhalter</translation>
    </message>
    <message>
        <source>System:</source>
        <translation>System:</translation>
    </message>
    <message>
        <source>Technician:</source>
        <translation>Techniker:</translation>
    </message>
    <message>
        <source>Thickness:</source>
        <translation>Stärke:</translation>
    </message>
    <message>
        <source>Tray:</source>
        <translation>Löffel:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Typ:</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Step 1/1</source>
        <translation>Schritt 1/1</translation>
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
    <name>CKerbixAttachHandleDlg</name>
    <message>
        <source>Attach Adapter</source>
        <translation>Adapter anbringen</translation>
    </message>
    <message>
        <source>Adapter:</source>
        <translation>Adapter:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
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
    <name>FileReasons</name>
    <message>
        <source>Cannot open %s</source>
        <translation>%s kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>%s belongs to another running program</source>
        <translation>%s gehört einem anderen laufenden Programm</translation>
    </message>
    <message>
        <source>No order folder is set</source>
        <translation>Es ist kein Auftragsordner eingestellt</translation>
    </message>
    <message>
        <source>%s does not exist</source>
        <translation>%s existiert nicht</translation>
    </message>
    <message>
        <source>%s is not a file</source>
        <translation>%s ist keine Datei</translation>
    </message>
    <message>
        <source>No bridge case loader is installed to read %s</source>
        <translation>Zum Lesen von %s ist kein Leser für Brückenfälle installiert</translation>
    </message>
    <message>
        <source>No bridge element was read from %s</source>
        <translation>Aus %s wurde kein Brückenelement gelesen</translation>
    </message>
    <message>
        <source>No object was read from %s</source>
        <translation>Aus %s wurde kein Objekt gelesen</translation>
    </message>
    <message>
        <source>No reader for the file type of %s</source>
        <translation>Für den Dateityp von %s gibt es kein Lesemodul</translation>
    </message>
    <message>
        <source>Not a scan-grid file (no &quot;KP-BPC&quot; at its start)</source>
        <translation>Keine Scanraster-Datei (kein &quot;KP-BPC&quot; am Anfang)</translation>
    </message>
    <message>
        <source>The file ends inside its header</source>
        <translation>Die Datei endet innerhalb ihres Kopfes</translation>
    </message>
    <message>
        <source>Scan-grid version %d is not known</source>
        <translation>Die Scanraster-Version %d ist unbekannt</translation>
    </message>
    <message>
        <source>%d scans do not fit the file</source>
        <translation>%d Scans passen nicht in die Datei</translation>
    </message>
    <message>
        <source>The file ends inside a scan name</source>
        <translation>Die Datei endet innerhalb eines Scannamens</translation>
    </message>
    <message>
        <source>The file ends inside a scan header</source>
        <translation>Die Datei endet innerhalb eines Scankopfes</translation>
    </message>
    <message>
        <source>The file ends inside a scan matrix</source>
        <translation>Die Datei endet innerhalb einer Scanmatrix</translation>
    </message>
    <message>
        <source>Scan &quot;%s&quot; has the size %d x %d</source>
        <translation>Scan &quot;%s&quot; hat die Größe %d x %d</translation>
    </message>
    <message>
        <source>Scan &quot;%s&quot; has too many cells</source>
        <translation>Scan &quot;%s&quot; hat zu viele Zellen</translation>
    </message>
    <message>
        <source>The file is shorter than its scans</source>
        <translation>Die Datei ist kürzer als ihre Scans</translation>
    </message>
    <message>
        <source>Not enough memory to read the file</source>
        <translation>Nicht genug Speicher, um die Datei zu lesen</translation>
    </message>
    <message>
        <source>Writing %s failed: %s</source>
        <translation>Schreiben von %s fehlgeschlagen: %s</translation>
    </message>
    <message>
        <source>Cloud %d of %d cannot be written</source>
        <translation>Wolke %d von %d kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Not enough memory to write the file</source>
        <translation>Nicht genug Speicher, um die Datei zu schreiben</translation>
    </message>
    <message>
        <source>Inconsistent object type selection!</source>
        <translation>Inkonsistente Auswahl von Objekttypen!</translation>
    </message>
    <message>
        <source>The triangle cloud has a triangle without corners</source>
        <translation>Die Dreieckswolke hat ein Dreieck ohne Eckpunkte</translation>
    </message>
    <message>
        <source>Cannot create %s: %s</source>
        <translation>%s kann nicht angelegt werden: %s</translation>
    </message>
    <message>
        <source>The cloud has an empty point entry</source>
        <translation>Die Wolke hat einen leeren Punkteintrag</translation>
    </message>
    <message>
        <source>The scan has no points; nothing was written</source>
        <translation>Der Scan hat keine Punkte; es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>The mesh has a corner index outside its points</source>
        <translation>Das Netz hat einen Eckindex außerhalb seiner Punkte</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>There is no document to add the mesh to</source>
        <translation>Es gibt kein Dokument, dem das Netz hinzugefügt werden kann</translation>
    </message>
    <message>
        <source>The STL file holds no triangles</source>
        <translation>Die STL-Datei enthält keine Dreiecke</translation>
    </message>
    <message>
        <source>%llu triangles are more than one mesh can hold</source>
        <translation>%llu Dreiecke sind mehr, als ein Netz aufnehmen kann</translation>
    </message>
    <message>
        <source>The file is empty</source>
        <translation>Die Datei ist leer</translation>
    </message>
    <message>
        <source>Line %llu: the loop holds %d vertices instead of 3</source>
        <translation>Zeile %llu: die Schleife enthält %d statt 3 Eckpunkte</translation>
    </message>
    <message>
        <source>Not an STL file (binary data whose length does not fit the triangle count)</source>
        <translation>Keine STL-Datei (Binärdaten, deren Länge nicht zur Dreiecksanzahl passt)</translation>
    </message>
    <message>
        <source>Line %llu: a vertex needs three numbers</source>
        <translation>Zeile %llu: ein Eckpunkt braucht drei Zahlen</translation>
    </message>
    <message>
        <source>Line %llu: a coordinate is not a finite number</source>
        <translation>Zeile %llu: eine Koordinate ist keine endliche Zahl</translation>
    </message>
    <message>
        <source>The file holds more triangles than one mesh can hold</source>
        <translation>Die Datei enthält mehr Dreiecke, als ein Netz aufnehmen kann</translation>
    </message>
    <message>
        <source>The file holds no triangle: not an STL file, or a solid without facets</source>
        <translation>Die Datei enthält kein Dreieck: keine STL-Datei oder ein Körper ohne Facetten</translation>
    </message>
    <message>
        <source>Line %llu: unknown PLY format &quot;%s&quot;</source>
        <translation>Zeile %llu: unbekanntes PLY-Format &quot;%s&quot;</translation>
    </message>
    <message>
        <source>Line %llu: the element count is not a number</source>
        <translation>Zeile %llu: die Elementanzahl ist keine Zahl</translation>
    </message>
    <message>
        <source>Line %llu: a property before any element</source>
        <translation>Zeile %llu: eine Eigenschaft vor jedem Element</translation>
    </message>
    <message>
        <source>Line %llu: a property of unknown type</source>
        <translation>Zeile %llu: eine Eigenschaft unbekannten Typs</translation>
    </message>
    <message>
        <source>Not a PLY file</source>
        <translation>Keine PLY-Datei</translation>
    </message>
    <message>
        <source>The PLY file has no vertices or no faces</source>
        <translation>Die PLY-Datei hat keine Eckpunkte oder keine Flächen</translation>
    </message>
    <message>
        <source>The PLY header has no end_header line</source>
        <translation>Dem PLY-Kopf fehlt die Zeile end_header</translation>
    </message>
    <message>
        <source>The PLY vertices have no %s property</source>
        <translation>Den PLY-Eckpunkten fehlt die Eigenschaft %s</translation>
    </message>
    <message>
        <source>The PLY faces have no vertex_indices list</source>
        <translation>Den PLY-Flächen fehlt die Liste vertex_indices</translation>
    </message>
    <message>
        <source>Face %llu has fewer than three corners</source>
        <translation>Fläche %llu hat weniger als drei Ecken</translation>
    </message>
    <message>
        <source>Face %llu uses vertex %lld, which does not exist</source>
        <translation>Fläche %llu verwendet den Eckpunkt %lld, der nicht existiert</translation>
    </message>
    <message>
        <source>The PLY file is shorter than its element counts</source>
        <translation>Die PLY-Datei ist kürzer als ihre Elementanzahlen</translation>
    </message>
    <message>
        <source>The PLY file ends before its last vertex</source>
        <translation>Die PLY-Datei endet vor ihrem letzten Eckpunkt</translation>
    </message>
    <message>
        <source>The PLY file ends before its last face</source>
        <translation>Die PLY-Datei endet vor ihrer letzten Fläche</translation>
    </message>
    <message>
        <source>The PLY file ends before its last %s</source>
        <translation>Die PLY-Datei endet vor ihrem letzten Element %s</translation>
    </message>
    <message>
        <source>Line %llu: the vertex does not hold its properties</source>
        <translation>Zeile %llu: der Eckpunkt enthält nicht alle seine Eigenschaften</translation>
    </message>
    <message>
        <source>Line %llu: the face does not hold its properties</source>
        <translation>Zeile %llu: die Fläche enthält nicht alle ihre Eigenschaften</translation>
    </message>
    <message>
        <source>Line %llu: a vertex coordinate is not a finite number</source>
        <translation>Zeile %llu: eine Eckpunktkoordinate ist keine endliche Zahl</translation>
    </message>
    <message>
        <source>The PLY faces come before the vertices</source>
        <translation>Die PLY-Flächen stehen vor den Eckpunkten</translation>
    </message>
    <message>
        <source>Line %llu: </source>
        <translation>Zeile %llu: </translation>
    </message>
    <message>
        <source>PLY vertices with list properties are not supported</source>
        <translation>PLY-Eckpunkte mit Listeneigenschaften werden nicht unterstützt</translation>
    </message>
    <message>
        <source>The PLY element %s before the vertices has a list property</source>
        <translation>Das PLY-Element %s vor den Eckpunkten hat eine Listeneigenschaft</translation>
    </message>
    <message>
        <source>Vertex %llu has a coordinate that is not a finite number</source>
        <translation>Eckpunkt %llu hat eine Koordinate, die keine endliche Zahl ist</translation>
    </message>
    <message>
        <source>The PLY file ends inside its %s element</source>
        <translation>Die PLY-Datei endet innerhalb ihres Elements %s</translation>
    </message>
    <message>
        <source>a vertex needs three numbers</source>
        <translation>ein Eckpunkt braucht drei Zahlen</translation>
    </message>
    <message>
        <source>a value is not a finite number</source>
        <translation>ein Wert ist keine endliche Zahl</translation>
    </message>
    <message>
        <source>vertex number 0 does not exist</source>
        <translation>die Eckpunktnummer 0 existiert nicht</translation>
    </message>
    <message>
        <source>a face needs three vertex numbers</source>
        <translation>eine Fläche braucht drei Eckpunktnummern</translation>
    </message>
    <message>
        <source>Line %llu: %s</source>
        <translation>Zeile %llu: %s</translation>
    </message>
    <message>
        <source>The file holds more vertices than one mesh can hold</source>
        <translation>Die Datei enthält mehr Eckpunkte, als ein Netz aufnehmen kann</translation>
    </message>
    <message>
        <source>A face uses vertex %d of %zu</source>
        <translation>Eine Fläche verwendet den Eckpunkt %d von %zu</translation>
    </message>
    <message>
        <source>The file holds no faces: not a mesh in OBJ form</source>
        <translation>Die Datei enthält keine Flächen: kein Netz im OBJ-Format</translation>
    </message>
    <message>
        <source>The file is shorter than its counts</source>
        <translation>Die Datei ist kürzer als ihre Anzahlen</translation>
    </message>
    <message>
        <source>%d vertices and %d triangles do not fit the file</source>
        <translation>%d Eckpunkte und %d Dreiecke passen nicht in die Datei</translation>
    </message>
    <message>
        <source>The file ends inside the vertices</source>
        <translation>Die Datei endet innerhalb der Eckpunkte</translation>
    </message>
    <message>
        <source>The file ends inside the triangles</source>
        <translation>Die Datei endet innerhalb der Dreiecke</translation>
    </message>
    <message>
        <source>A vertex holds a number that is not finite</source>
        <translation>Ein Eckpunkt enthält eine Zahl, die nicht endlich ist</translation>
    </message>
    <message>
        <source>Triangle %zu has a corner outside the %d vertices</source>
        <translation>Dreieck %zu hat eine Ecke außerhalb der %d Eckpunkte</translation>
    </message>
    <message>
        <source>The texture block is short or corrupt</source>
        <translation>Der Texturblock ist zu kurz oder beschädigt</translation>
    </message>
    <message>
        <source>Not an OFF file (first line &quot;OFF&quot;)</source>
        <translation>Keine OFF-Datei (erste Zeile &quot;OFF&quot;)</translation>
    </message>
    <message>
        <source>The file holds no vertex and face counts</source>
        <translation>Die Datei enthält keine Anzahlen von Eckpunkten und Flächen</translation>
    </message>
    <message>
        <source>The header does not hold positive vertex and face counts</source>
        <translation>Der Kopf enthält keine positiven Anzahlen von Eckpunkten und Flächen</translation>
    </message>
    <message>
        <source>Line %llu: a coordinate is not finite</source>
        <translation>Zeile %llu: eine Koordinate ist nicht endlich</translation>
    </message>
    <message>
        <source>Line %llu: a face needs at least three corners</source>
        <translation>Zeile %llu: eine Fläche braucht mindestens drei Ecken</translation>
    </message>
    <message>
        <source>Line %llu: the face does not hold its %d corners</source>
        <translation>Zeile %llu: die Fläche enthält nicht ihre %d Ecken</translation>
    </message>
    <message>
        <source>Line %llu: a corner lies outside the %d vertices</source>
        <translation>Zeile %llu: eine Ecke liegt außerhalb der %d Eckpunkte</translation>
    </message>
    <message>
        <source>The file ends after %zu of %d vertices and %d of %d faces</source>
        <translation>Die Datei endet nach %zu von %d Eckpunkten und %d von %d Flächen</translation>
    </message>
    <message>
        <source>No &quot;ImageTexture&quot; in %s</source>
        <translation>Kein &quot;ImageTexture&quot; in %s</translation>
    </message>
    <message>
        <source>The texture &quot;%s&quot; does not lie in the file&apos;s folder</source>
        <translation>Die Textur &quot;%s&quot; liegt nicht im Ordner der Datei</translation>
    </message>
    <message>
        <source>No &quot;Coordinate&quot; list in %s</source>
        <translation>Keine &quot;Coordinate&quot;-Liste in %s</translation>
    </message>
    <message>
        <source>A coordinate is not finite</source>
        <translation>Eine Koordinate ist nicht endlich</translation>
    </message>
    <message>
        <source>No &quot;coordIndex&quot; list in %s</source>
        <translation>Keine &quot;coordIndex&quot;-Liste in %s</translation>
    </message>
    <message>
        <source>Triangle %zu has a corner outside the %zu vertices</source>
        <translation>Dreieck %zu hat eine Ecke außerhalb der %zu Eckpunkte</translation>
    </message>
    <message>
        <source>No &quot;TextureCoordinate&quot; list in %s</source>
        <translation>Keine &quot;TextureCoordinate&quot;-Liste in %s</translation>
    </message>
    <message>
        <source>The texture image %s is missing or cannot be read</source>
        <translation>Das Texturbild %s fehlt oder kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Vertex %zu is not a finite position</source>
        <translation>Eckpunkt %zu ist keine endliche Position</translation>
    </message>
    <message>
        <source>Invalid file description</source>
        <translation>Ungültige Dateibeschreibung</translation>
    </message>
    <message>
        <source>The file is shorter than its count</source>
        <translation>Die Datei ist kürzer als ihre Anzahl</translation>
    </message>
    <message>
        <source>%d points do not fit the file</source>
        <translation>%d Punkte passen nicht in die Datei</translation>
    </message>
    <message>
        <source>The file ends inside its points</source>
        <translation>Die Datei endet innerhalb ihrer Punkte</translation>
    </message>
    <message>
        <source>Point %zu is not a finite position</source>
        <translation>Punkt %zu ist keine endliche Position</translation>
    </message>
    <message>
        <source>Point %zu holds a number that is not finite</source>
        <translation>Punkt %zu enthält eine Zahl, die nicht endlich ist</translation>
    </message>
    <message>
        <source>There is no document to add the scans to</source>
        <translation>Es gibt kein Dokument, dem die Scans hinzugefügt werden können</translation>
    </message>
    <message>
        <source>There is no document to add the clouds to</source>
        <translation>Es gibt kein Dokument, dem die Wolken hinzugefügt werden können</translation>
    </message>
    <message>
        <source>The file is shorter than its banner and cloud count</source>
        <translation>Die Datei ist kürzer als ihr Banner und ihre Wolkenanzahl</translation>
    </message>
    <message>
        <source>Cloud %d of %d is short or corrupt</source>
        <translation>Wolke %d von %d ist zu kurz oder beschädigt</translation>
    </message>
    <message>
        <source>Nothing is read from this file</source>
        <translation>Aus dieser Datei wird nichts gelesen</translation>
    </message>
    <message>
        <source>Not an ASCII STL file</source>
        <translation>Keine ASCII-STL-Datei</translation>
    </message>
    <message>
        <source>Line %llu: a vertex needs three finite numbers</source>
        <translation>Zeile %llu: ein Eckpunkt braucht drei endliche Zahlen</translation>
    </message>
    <message>
        <source>%llu triangles do not fit a file of %llu bytes</source>
        <translation>%llu Dreiecke passen nicht in eine Datei von %llu Bytes</translation>
    </message>
    <message>
        <source>The file could not be read as binary STL</source>
        <translation>Die Datei konnte nicht als binäre STL-Datei gelesen werden</translation>
    </message>
    <message>
        <source>The file holds a coordinate that is not a finite number</source>
        <translation>Die Datei enthält eine Koordinate, die keine endliche Zahl ist</translation>
    </message>
    <message>
        <source>The file could not be read to its end</source>
        <translation>Die Datei konnte nicht bis zu ihrem Ende gelesen werden</translation>
    </message>
    <message>
        <source>A grid of %d x %d cells is larger than a scan raster</source>
        <translation>Ein Raster von %d x %d Zellen ist größer als ein Scanraster</translation>
    </message>
    <message>
        <source>The file holds fewer than the %d x %d heights of the grid</source>
        <translation>Die Datei enthält weniger als die %d x %d Höhen des Rasters</translation>
    </message>
    <message>
        <source>Height %d of row %d cannot be read</source>
        <translation>Höhe %d der Zeile %d kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>The scan file is empty</source>
        <translation>Die Scandatei ist leer</translation>
    </message>
    <message>
        <source>The pose line holds a number that is not finite</source>
        <translation>Die Lagezeile enthält eine Zahl, die nicht endlich ist</translation>
    </message>
    <message>
        <source>The scan file ends after its pose line</source>
        <translation>Die Scandatei endet nach ihrer Lagezeile</translation>
    </message>
    <message>
        <source>The size line does not hold the rows and columns</source>
        <translation>Die Größenzeile enthält nicht die Zeilen und Spalten</translation>
    </message>
    <message>
        <source>A grid of %d x %d cells is not a scan raster</source>
        <translation>Ein Raster von %d x %d Zellen ist kein Scanraster</translation>
    </message>
    <message>
        <source>The file holds fewer than the %d x %d values of the grid</source>
        <translation>Die Datei enthält weniger als die %d x %d Werte des Rasters</translation>
    </message>
    <message>
        <source>Value %d of row %d cannot be read</source>
        <translation>Wert %d der Zeile %d kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Value %d of row %d is not a finite number</source>
        <translation>Wert %d der Zeile %d ist keine endliche Zahl</translation>
    </message>
    <message>
        <source>There is no document to add the scan to</source>
        <translation>Es gibt kein Dokument, dem der Scan hinzugefügt werden kann</translation>
    </message>
    <message>
        <source>The file is shorter than a scan header</source>
        <translation>Die Datei ist kürzer als ein Scankopf</translation>
    </message>
    <message>
        <source>The scan&apos;s frame holds a number that is not finite</source>
        <translation>Der Rahmen des Scans enthält eine Zahl, die nicht endlich ist</translation>
    </message>
    <message>
        <source>The file is shorter than its points</source>
        <translation>Die Datei ist kürzer als ihre Punkte</translation>
    </message>
    <message>
        <source>Point %d holds a number that is not finite</source>
        <translation>Punkt %d enthält eine Zahl, die nicht endlich ist</translation>
    </message>
    <message>
        <source>Point %d lies in the cell %d, %d outside a scan raster</source>
        <translation>Punkt %d liegt in der Zelle %d, %d außerhalb eines Scanrasters</translation>
    </message>
    <message>
        <source>Not a scan-line file of version 1</source>
        <translation>Keine Scanzeilen-Datei der Version 1</translation>
    </message>
    <message>
        <source>The scan&apos;s normal is not finite</source>
        <translation>Die Normale des Scans ist nicht endlich</translation>
    </message>
    <message>
        <source>The segment count does not fit the file</source>
        <translation>Die Segmentanzahl passt nicht zur Datei</translation>
    </message>
    <message>
        <source>The file ends inside the segment lengths</source>
        <translation>Die Datei endet innerhalb der Segmentlängen</translation>
    </message>
    <message>
        <source>The point count does not fit the file</source>
        <translation>Die Punktanzahl passt nicht zur Datei</translation>
    </message>
    <message>
        <source>The file ends inside the points</source>
        <translation>Die Datei endet innerhalb der Punkte</translation>
    </message>
    <message>
        <source>The value count does not fit the file</source>
        <translation>Die Werteanzahl passt nicht zur Datei</translation>
    </message>
    <message>
        <source>The file ends inside the values</source>
        <translation>Die Datei endet innerhalb der Werte</translation>
    </message>
    <message>
        <source>%d values for %d points</source>
        <translation>%d Werte für %d Punkte</translation>
    </message>
    <message>
        <source>A segment length is negative</source>
        <translation>Eine Segmentlänge ist negativ</translation>
    </message>
    <message>
        <source>The segments hold %lld points, the scan %d</source>
        <translation>Die Segmente enthalten %lld Punkte, der Scan %d</translation>
    </message>
    <message>
        <source>A coordinate is not a finite number</source>
        <translation>Eine Koordinate ist keine endliche Zahl</translation>
    </message>
    <message>
        <source>The value of point %d is out of range</source>
        <translation>Der Wert von Punkt %d liegt außerhalb des Bereichs</translation>
    </message>
    <message>
        <source>The file is shorter than its grid size</source>
        <translation>Die Datei ist kürzer als ihre Rastergröße</translation>
    </message>
    <message>
        <source>The file is shorter than its cells</source>
        <translation>Die Datei ist kürzer als ihre Zellen</translation>
    </message>
    <message>
        <source>The scan grid could not be meshed</source>
        <translation>Das Scanraster konnte nicht vernetzt werden</translation>
    </message>
    <message>
        <source>The file ends before cell %d of row %d</source>
        <translation>Die Datei endet vor Zelle %d der Zeile %d</translation>
    </message>
    <message>
        <source>Cell %d of row %d does not hold a position</source>
        <translation>Zelle %d der Zeile %d enthält keine Position</translation>
    </message>
    <message>
        <source>The file is shorter than a range image of 600 x 800 heights</source>
        <translation>Die Datei ist kürzer als ein Tiefenbild von 600 x 800 Höhen</translation>
    </message>
    <message>
        <source>The range image could not be meshed</source>
        <translation>Das Tiefenbild konnte nicht vernetzt werden</translation>
    </message>
    <message>
        <source>Range-scan files cannot be read in this build</source>
        <translation>Tiefenscan-Dateien können in dieser Version nicht gelesen werden</translation>
    </message>
    <message>
        <source>Cannot read the range scan %s</source>
        <translation>Der Tiefenscan %s kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>The range scan could not be meshed</source>
        <translation>Der Tiefenscan konnte nicht vernetzt werden</translation>
    </message>
    <message>
        <source>The file holds binary data, not text</source>
        <translation>Die Datei enthält Binärdaten, keinen Text</translation>
    </message>
    <message>
        <source>Line %llu: a number is not finite</source>
        <translation>Zeile %llu: eine Zahl ist nicht endlich</translation>
    </message>
    <message>
        <source>No point could be read from %s</source>
        <translation>Aus %s konnte kein Punkt gelesen werden</translation>
    </message>
    <message>
        <source>No point list (&quot;point [&quot;) in %s</source>
        <translation>Keine Punktliste (&quot;point [&quot;) in %s</translation>
    </message>
    <message>
        <source>A coordinate of the point list is not finite</source>
        <translation>Eine Koordinate der Punktliste ist nicht endlich</translation>
    </message>
    <message>
        <source>point cloud</source>
        <translation>Punktwolke</translation>
    </message>
    <message>
        <source>mesh</source>
        <translation>Netz</translation>
    </message>
    <message>
        <source>triangle cloud</source>
        <translation>Dreieckswolke</translation>
    </message>
    <message>
        <source>indexed point cloud</source>
        <translation>indizierte Punktwolke</translation>
    </message>
    <message>
        <source>object</source>
        <translation>Objekt</translation>
    </message>
    <message>
        <source>The file is too short for a workspace: %s</source>
        <translation>Die Datei ist zu kurz für einen Arbeitsbereich: %s</translation>
    </message>
    <message>
        <source>Not a workspace this program reads (version field %d): %s</source>
        <translation>Kein Arbeitsbereich, den dieses Programm liest (Versionsfeld %d): %s</translation>
    </message>
    <message>
        <source>There is no document to read the workspace into</source>
        <translation>Es gibt kein Dokument, in das der Arbeitsbereich gelesen werden kann</translation>
    </message>
    <message>
        <source>The workspace ends inside its viewpoint record</source>
        <translation>Der Arbeitsbereich endet innerhalb seines Ansichtsdatensatzes</translation>
    </message>
    <message>
        <source>The workspace&apos;s object count does not fit the file</source>
        <translation>Die Objektanzahl des Arbeitsbereichs passt nicht zur Datei</translation>
    </message>
    <message>
        <source>The workspace ends before object %d of %d</source>
        <translation>Der Arbeitsbereich endet vor Objekt %d von %d</translation>
    </message>
    <message>
        <source>Object %d of %d: unknown kind %d; the file is damaged</source>
        <translation>Objekt %d von %d: unbekannte Art %d; die Datei ist beschädigt</translation>
    </message>
    <message>
        <source>Object %d of %d: the header is short or corrupt</source>
        <translation>Objekt %d von %d: der Kopf ist zu kurz oder beschädigt</translation>
    </message>
    <message>
        <source>Object %d of %d: the %s record is short or corrupt</source>
        <translation>Objekt %d von %d: der Datensatz (%s) ist zu kurz oder beschädigt</translation>
    </message>
    <message>
        <source>Object %d of %d: the %s holds a coordinate that is not a finite number</source>
        <translation>Objekt %d von %d: %s enthält eine Koordinate, die keine endliche Zahl ist</translation>
    </message>
    <message>
        <source>Not enough memory to read the workspace</source>
        <translation>Nicht genug Speicher, um den Arbeitsbereich zu lesen</translation>
    </message>
    <message>
        <source>The workspace holds %llu bytes after its last object; the file is damaged</source>
        <translation>Der Arbeitsbereich enthält %llu Bytes nach seinem letzten Objekt; die Datei ist beschädigt</translation>
    </message>
    <message>
        <source>The file is UTF-16 text; this encoding is not read (save it as ASCII or UTF-8)</source>
        <translation>Die Datei ist UTF-16-Text; diese Kodierung wird nicht gelesen (als ASCII oder UTF-8 speichern)</translation>
    </message>
    <message>
        <source>no file name</source>
        <translation>kein Dateiname</translation>
    </message>
    <message>
        <source>cannot create a file in %s</source>
        <translation>in %s kann keine Datei angelegt werden</translation>
    </message>
    <message>
        <source>cannot create a temporary file in %s</source>
        <translation>in %s kann keine temporäre Datei angelegt werden</translation>
    </message>
    <message>
        <source>write failed</source>
        <translation>Schreiben fehlgeschlagen</translation>
    </message>
    <message>
        <source>closing failed</source>
        <translation>Schließen fehlgeschlagen</translation>
    </message>
    <message>
        <source>cannot replace %s</source>
        <translation>%s kann nicht ersetzt werden</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Pixelsize</source>
        <translation>Punktgröße</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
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
        <source>Error saving changes!</source>
        <comment>190</comment>
        <translation>Fehler beim Speichern der Änderungen!</translation>
    </message>
    <message>
        <source>Blocking out failed!</source>
        <comment>196</comment>
        <translation>Ausblocken fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Preprocessing scan...</source>
        <comment>188</comment>
        <translation>Scan wird vorverarbeitet...</translation>
    </message>
    <message>
        <source>LMB to rotate model, ENTER to finish, ESC to abort</source>
        <comment>195</comment>
        <translation>LMT zum Drehen des Modells, EINGABE zum Beenden, ESC zum Abbrechen</translation>
    </message>
    <message>
        <source>Insertion Direction</source>
        <comment>280</comment>
        <translation>Einschubrichtung</translation>
    </message>
    <message>
        <source>Please abort the current operartion before exiting the application!</source>
        <comment>393</comment>
        <translation>Bitte brechen Sie den aktuellen Vorgang ab, bevor Sie die Anwendung beenden!</translation>
    </message>
    <message>
        <source>LMB to select, SHIFT/MMB + Wheel to alter diameter, ENTER to accept, ESC to abort</source>
        <comment>401</comment>
        <translation>LMT zum Auswählen, UMSCHALT/MMT + Rad zum Ändern des Durchmessers, EINGABE zum Übernehmen, ESC zum Abbrechen</translation>
    </message>
    <message>
        <source>Error saving data!</source>
        <comment>221</comment>
        <translation>Fehler beim Speichern der Daten!</translation>
    </message>
    <message>
        <source>Delete Objects</source>
        <comment>267</comment>
        <translation>Objekte löschen</translation>
    </message>
    <message>
        <source>Do you want to save your changes before exiting the wizard?</source>
        <comment>327</comment>
        <translation>Möchten Sie Ihre Änderungen speichern, bevor Sie den Assistenten verlassen?</translation>
    </message>
    <message>
        <source>Error generating areas!</source>
        <comment>328</comment>
        <translation>Fehler beim Erzeugen der Bereiche!</translation>
    </message>
    <message>
        <source>Error generating inner crown!</source>
        <comment>329</comment>
        <translation>Fehler beim Erzeugen der Innenkrone!</translation>
    </message>
    <message>
        <source>Error calculating minimum wall thickness!</source>
        <comment>331</comment>
        <translation>Fehler beim Berechnen der Mindestwandstärke!</translation>
    </message>
    <message>
        <source>Error calculating offset crown!</source>
        <comment>332</comment>
        <translation>Fehler beim Berechnen der Offsetkrone!</translation>
    </message>
    <message>
        <source>Error creating lingual band!</source>
        <comment>335</comment>
        <translation>Fehler beim Erzeugen des lingualen Bandes!</translation>
    </message>
    <message>
        <source>Error positioning library crown!</source>
        <comment>340</comment>
        <translation>Fehler beim Positionieren der Bibliothekskrone!</translation>
    </message>
    <message>
        <source>Error calculating anatomic crown!</source>
        <comment>341</comment>
        <translation>Fehler beim Berechnen der anatomischen Krone!</translation>
    </message>
    <message>
        <source>Telescopic Crown</source>
        <comment>342</comment>
        <translation>Teleskopkrone</translation>
    </message>
    <message>
        <source>Error ensuring wall thickness!</source>
        <comment>345</comment>
        <translation>Fehler beim Sicherstellen der Wandstärke!</translation>
    </message>
    <message>
        <source>Editing not possible!
Please delete and create the element once again.</source>
        <comment>380</comment>
        <translation>Bearbeiten nicht möglich!
Bitte das Element löschen und neu erstellen.</translation>
    </message>
    <message>
        <source>Finish</source>
        <comment>336</comment>
        <translation>Fertigstellen</translation>
    </message>
    <message>
        <source>Inner Surface</source>
        <comment>325</comment>
        <translation>Innenfläche</translation>
    </message>
    <message>
        <source>Minimum Wallthickness</source>
        <comment>326</comment>
        <translation>Mindestwandstärke</translation>
    </message>
    <message>
        <source>Outer Surface</source>
        <comment>330</comment>
        <translation>Außenfläche</translation>
    </message>
    <message>
        <source>Anatomic Freeforming</source>
        <comment>333</comment>
        <translation>Anatomische Freiformung</translation>
    </message>
    <message>
        <source>Lingual Band</source>
        <comment>334</comment>
        <translation>Lingualband</translation>
    </message>
    <message>
        <source>Anatomic Crown</source>
        <comment>338</comment>
        <translation>Anatomische Krone</translation>
    </message>
    <message>
        <source>Offset Crown</source>
        <comment>339</comment>
        <translation>Offsetkrone</translation>
    </message>
    <message>
        <source>Anatomic Reduction</source>
        <comment>348</comment>
        <translation>Anatomische Reduktion</translation>
    </message>
    <message>
        <source>Full Reduction</source>
        <comment>350</comment>
        <translation>Vollreduktion</translation>
    </message>
    <message>
        <source>Evaluation</source>
        <comment>351</comment>
        <translation>Auswertung</translation>
    </message>
    <message>
        <source>Next</source>
        <comment>337</comment>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Error calculating initial basis!</source>
        <comment>392</comment>
        <translation>Fehler beim Berechnen der Ausgangsbasis!</translation>
    </message>
    <message>
        <source>Error merging work model!</source>
        <comment>394</comment>
        <translation>Fehler beim Vereinigen des Arbeitsmodells!</translation>
    </message>
    <message>
        <source>Error merging basis!</source>
        <comment>395</comment>
        <translation>Fehler beim Vereinigen der Basis!</translation>
    </message>
    <message>
        <source>LMB to tilt, wheel to move occlusal plane</source>
        <comment>464</comment>
        <translation>LMT zum Kippen, Mausrad zum Verschieben der Okklusionsebene</translation>
    </message>
    <message>
        <source>Cone</source>
        <comment>465</comment>
        <translation>Kegel</translation>
    </message>
    <message>
        <source>T-Shaped</source>
        <comment>466</comment>
        <translation>T-förmig</translation>
    </message>
    <message>
        <source>LMB to move, wheel to zoom element</source>
        <comment>398</comment>
        <translation>LMT zum Verschieben, Mausrad zum Skalieren des Elements</translation>
    </message>
    <message>
        <source>LMB to move, RMB to rotate, wheel to zoom element</source>
        <comment>399</comment>
        <translation>LMT zum Verschieben, RMT zum Drehen, Mausrad zum Skalieren des Elements</translation>
    </message>
    <message>
        <source>Wheel to move element vertically</source>
        <comment>400</comment>
        <translation>Mausrad zum vertikalen Verschieben des Elements</translation>
    </message>
    <message>
        <source>Attach Geometry</source>
        <comment>403</comment>
        <translation>Geometrie anbringen</translation>
    </message>
    <message>
        <source>Geometry:</source>
        <comment>404</comment>
        <translation>Geometrie:</translation>
    </message>
    <message>
        <source>Error adding wax geometry!</source>
        <comment>405</comment>
        <translation>Fehler beim Hinzufügen der Wachsgeometrie!</translation>
    </message>
    <message>
        <source>Pin</source>
        <comment>418</comment>
        <translation>Stift</translation>
    </message>
    <message>
        <source>Cylinder</source>
        <comment>419</comment>
        <translation>Zylinder</translation>
    </message>
    <message>
        <source>Cube</source>
        <comment>420</comment>
        <translation>Würfel</translation>
    </message>
    <message>
        <source>Skateboard</source>
        <comment>421</comment>
        <translation>Skateboard</translation>
    </message>
    <message>
        <source>Adapter A</source>
        <comment>432</comment>
        <translation>Adapter A</translation>
    </message>
    <message>
        <source>Adapter A Flat</source>
        <comment>433</comment>
        <translation>Adapter A flach</translation>
    </message>
    <message>
        <source>Adapter U</source>
        <comment>459</comment>
        <translation>Adapter U</translation>
    </message>
    <message>
        <source>Quenta Upper Adapter</source>
        <comment>460</comment>
        <translation>Quenta Adapter OK</translation>
    </message>
    <message>
        <source>Quenta Lower Adapter</source>
        <comment>461</comment>
        <translation>Quenta Adapter UK</translation>
    </message>
    <message>
        <source>Quenta Upper Adapter Bold</source>
        <comment>467</comment>
        <translation>Quenta Adapter OK breit</translation>
    </message>
    <message>
        <source>Quenta Lower Adapter Bold</source>
        <comment>468</comment>
        <translation>Quenta Adapter UK breit</translation>
    </message>
    <message>
        <source>Library Tooth</source>
        <comment>547</comment>
        <translation>Bibliothekszahn</translation>
    </message>
    <message>
        <source>Best Fit Registration</source>
        <comment>1389</comment>
        <translation>Best-Fit-Registrierung</translation>
    </message>
    <message>
        <source>Abort</source>
        <comment>1390</comment>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Merge And Exit</source>
        <comment>1391</comment>
        <translation>Zusammenführen und beenden</translation>
    </message>
    <message>
        <source>Pick Point Alignment</source>
        <comment>1436</comment>
        <translation>Ausrichtung über Punktpaare</translation>
    </message>
    <message>
        <source>Delete Last Scan</source>
        <comment>1437</comment>
        <translation>Letzten Scan löschen</translation>
    </message>
    <message>
        <source>Add Scan</source>
        <comment>1438</comment>
        <translation>Scan hinzufügen</translation>
    </message>
    <message>
        <source>Interactive Alignment</source>
        <comment>1445</comment>
        <translation>Interaktive Ausrichtung</translation>
    </message>
    <message>
        <source>Open</source>
        <comment>475</comment>
        <translation>Offen</translation>
    </message>
    <message>
        <source>Closed</source>
        <comment>476</comment>
        <translation>Geschlossen</translation>
    </message>
    <message>
        <source>Cylinder Height</source>
        <comment>477</comment>
        <translation>Zylinderhöhe</translation>
    </message>
    <message>
        <source>Cap Height</source>
        <comment>478</comment>
        <translation>Kappenhöhe</translation>
    </message>
    <message>
        <source>Locate Implant</source>
        <comment>479</comment>
        <translation>Implantat positionieren</translation>
    </message>
    <message>
        <source>The angles of the implant cylinders cause insertion problems. Do you want to expand the insertion?</source>
        <comment>480</comment>
        <translation>Die Winkel der Implantatzylinder verursachen Probleme beim Einsetzen. Möchten Sie den Einschub erweitern?</translation>
    </message>
    <message>
        <source>Error adding implant cylinders!</source>
        <comment>481</comment>
        <translation>Fehler beim Hinzufügen der Implantatzylinder!</translation>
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
        <source>Export Object</source>
        <comment>261</comment>
        <translation>Objekt exportieren</translation>
    </message>
    <message>
        <source>STL-Files (*.stl)</source>
        <comment>262</comment>
        <translation>STL-Dateien (*.stl)</translation>
    </message>
    <message>
        <source>Finalize Basis</source>
        <comment>293</comment>
        <translation>Basis fertigstellen</translation>
    </message>
    <message>
        <source>LMB to pick vestibular fold, ESC to abort</source>
        <comment>396</comment>
        <translation>LMT zum Auswählen der Umschlagfalte, ESC zum Abbrechen</translation>
    </message>
    <message>
        <source>Adjust Wax Layer</source>
        <comment>408</comment>
        <translation>Wachsschicht anpassen</translation>
    </message>
    <message>
        <source>LMB to pick 3 points of occlusal plane, ESC to abort</source>
        <comment>426</comment>
        <translation>LMT zum Auswählen von 3 Punkten der Okklusionsebene, ESC zum Abbrechen</translation>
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
        <source>Please enter a value between %.3f and %.3f</source>
        <comment>307</comment>
        <translation>Bitte geben Sie einen Wert zwischen %.3f und %.3f ein</translation>
    </message>
    <message>
        <source>Error defining upper base!</source>
        <comment>308</comment>
        <translation>Fehler beim Definieren der Oberkieferbasis!</translation>
    </message>
    <message>
        <source>Error skeletonizing upper base!</source>
        <comment>309</comment>
        <translation>Fehler beim Skelettieren der Oberkieferbasis!</translation>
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
        <source>LMB to pick</source>
        <comment>440</comment>
        <translation>LMT zum Picken</translation>
    </message>
    <message>
        <source>Invalid parameters!</source>
        <comment>442</comment>
        <translation>Ungültige Parameter!</translation>
    </message>
    <message>
        <source>SPACE to flip segment</source>
        <comment>397</comment>
        <translation>LEERTASTE zum Wechseln des Segments</translation>
    </message>
    <message>
        <source>Error adding beading!</source>
        <comment>434</comment>
        <translation>Fehler beim Hinzufügen des Randwulstes!</translation>
    </message>
    <message>
        <source>Add Beading</source>
        <comment>435</comment>
        <translation>Randwulst hinzufügen</translation>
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
        <source>User-defined</source>
        <comment>454</comment>
        <translation>Benutzerdefiniert</translation>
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
        <source>The order index is damaged. The orders are listed from their archives; the index is rebuilt at the next save.</source>
        <comment>5002</comment>
        <translation>Der Auftragsindex ist beschädigt. Die Aufträge werden aus ihren Archiven aufgelistet; der Index wird beim nächsten Speichern neu aufgebaut.</translation>
    </message>
    <message>
        <source>Do you really want to delete these elements?</source>
        <comment>429</comment>
        <translation>Wollen Sie diese Elemente wirklich löschen?</translation>
    </message>
    <message>
        <source>Import Elements</source>
        <comment>430</comment>
        <translation>Elemente importieren</translation>
    </message>
    <message>
        <source>Custom Elements (*.kxl;*.kxg)</source>
        <comment>431</comment>
        <translation>Eigene Elemente (*.kxl;*.kxg)</translation>
    </message>
    <message>
        <source>Material already exists. Do you want to overwrite it?</source>
        <comment>439</comment>
        <translation>Das Material existiert bereits. Wollen Sie es überschreiben?</translation>
    </message>
    <message>
        <source>The material could not be stored in
%s</source>
        <comment>5360</comment>
        <translation>Das Material konnte nicht gespeichert werden in
%s</translation>
    </message>
    <message>
        <source>The material could not be deleted:
%s</source>
        <comment>5361</comment>
        <translation>Das Material konnte nicht gelöscht werden:
%s</translation>
    </message>
    <message>
        <source>Please enter a name without path separators, control characters or the characters &lt; &gt; : &quot; | ? *!</source>
        <comment>5362</comment>
        <translation>Bitte geben Sie einen Namen ohne Pfadtrenner, Steuerzeichen oder die Zeichen &lt; &gt; : &quot; | ? * ein!</translation>
    </message>
    <message>
        <source>These files could not be copied:</source>
        <comment>5363</comment>
        <translation>Diese Dateien konnten nicht kopiert werden:</translation>
    </message>
    <message>
        <source>These files could not be deleted:</source>
        <comment>5364</comment>
        <translation>Diese Dateien konnten nicht gelöscht werden:</translation>
    </message>
    <message>
        <source>The material could not be read:
%s</source>
        <comment>5365</comment>
        <translation>Das Material konnte nicht gelesen werden:
%s</translation>
    </message>
    <message>
        <source>%s: Please enter a number!</source>
        <comment>5366</comment>
        <translation>%s: Bitte geben Sie eine Zahl ein!</translation>
    </message>
    <message>
        <source>%s: Please enter a value between %.3f and %.3f</source>
        <comment>5367</comment>
        <translation>%s: Bitte geben Sie einen Wert zwischen %.3f und %.3f ein</translation>
    </message>
    <message>
        <source>Redo</source>
        <comment>5368</comment>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>, created on %s, %s</source>
        <comment>5369</comment>
        <translation>, erstellt am %s, %s</translation>
    </message>
    <message>
        <source>%m/%d/%y</source>
        <comment>5370</comment>
        <translation>%d.%m.%Y</translation>
    </message>
    <message>
        <source>This change computes the tray again and removes:
%s
Do you want to continue?</source>
        <comment>5371</comment>
        <translation>Mit dieser Änderung wird die Basis neu berechnet, und Folgendes wird entfernt:
%s
Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>DEL: Delete the stop under the cursor</source>
        <comment>5372</comment>
        <translation>ENTF: Stopp unter dem Mauszeiger löschen</translation>
    </message>
    <message>
        <source>gingiva stops: %d</source>
        <comment>5391</comment>
        <translation>Gingiva-Stopps: %d</translation>
    </message>
    <message>
        <source>attached elements: %d</source>
        <comment>5392</comment>
        <translation>angebrachte Elemente: %d</translation>
    </message>
    <message>
        <source>the holes, engravings and other changes of the finished tray</source>
        <comment>5393</comment>
        <translation>die Löcher, Gravuren und anderen Änderungen der fertigen Basis</translation>
    </message>
    <message>
        <source>The blocked model leaves %d vertices of the work model outside, up to %.2f mm.
They are marked in &quot;%s&quot;: block them out by hand.</source>
        <comment>5394</comment>
        <translation>Das ausgeblockte Modell lässt %d Punkte des Arbeitsmodells außen, bis zu %.2f mm.
Sie sind in &quot;%s&quot; markiert: blocken Sie sie von Hand aus.</translation>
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
        <source>Shows object information
Object Info</source>
        <comment>32825</comment>
        <translation>Zeigt Objektinformationen
Objektinfo</translation>
    </message>
    <message>
        <source>Deletes choosen objects
Delete</source>
        <comment>32827</comment>
        <translation>Löscht gewählte Objekte
Löschen</translation>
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
        <source>Sets the rotation point
Set Rotation Point</source>
        <comment>32909</comment>
        <translation>Setzt den Drehpunkt
Drehpunkt setzen</translation>
    </message>
    <message>
        <source>Zooms selected rectangle
Rectangular Zoom</source>
        <comment>32910</comment>
        <translation>Zoomt auf das gewählte Rechteck
Rechteckzoom</translation>
    </message>
    <message>
        <source>Shows 3d-distance between two points
Point Distance 3D</source>
        <comment>32926</comment>
        <translation>Zeigt den 3D-Abstand zweier Punkte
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
Show</source>
        <comment>33042</comment>
        <translation>Zeigt Objekte
Zeigen</translation>
    </message>
    <message>
        <source>Hides objects
Hide</source>
        <comment>33043</comment>
        <translation>Blendet Objekte aus
Ausblenden</translation>
    </message>
    <message>
        <source>Mosaic meshes
Mosaic</source>
        <comment>33049</comment>
        <translation>Netze mosaikartig einfärben
Mosaik</translation>
    </message>
    <message>
        <source>Draws meshes as points
Points</source>
        <comment>33050</comment>
        <translation>Zeichnet Netze als Punkte
Punkte</translation>
    </message>
    <message>
        <source>Draws mesh as wireframe
Wireframe</source>
        <comment>33051</comment>
        <translation>Zeichnet das Netz als Drahtgitter
Drahtgitter</translation>
    </message>
    <message>
        <source>Draws mesh flat-shaded
Flat-Shaded</source>
        <comment>33054</comment>
        <translation>Zeichnet das Netz flach schattiert
Flach schattiert</translation>
    </message>
    <message>
        <source>Draws mesh gouraud-shaded
Gouraud-Shaded</source>
        <comment>33055</comment>
        <translation>Zeichnet das Netz Gouraud-schattiert
Gouraud-schattiert</translation>
    </message>
    <message>
        <source>Draws mesh transparent
Transparent</source>
        <comment>33056</comment>
        <translation>Zeichnet das Netz transparent
Transparent</translation>
    </message>
    <message>
        <source>Shows or changes object colors
Object Colors</source>
        <comment>33067</comment>
        <translation>Zeigt oder ändert Objektfarben
Objektfarben</translation>
    </message>
    <message>
        <source>Toggles shown and hidden objects
Toggle Show/Hide</source>
        <comment>33069</comment>
        <translation>Schaltet gezeigte und ausgeblendete Objekte um
Zeigen/Ausblenden umschalten</translation>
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
        <source>Changes options
Options</source>
        <comment>33170</comment>
        <translation>Ändert die Optionen
Optionen</translation>
    </message>
    <message>
        <source>Adds a Moldara workspace
Add Workspace</source>
        <comment>33181</comment>
        <translation>Fügt einen Moldara-Arbeitsbereich hinzu
Arbeitsbereich hinzufügen</translation>
    </message>
    <message>
        <source>Draws mesh flat-shaded with wireframe
Flat - Wireframe</source>
        <comment>33215</comment>
        <translation>Zeichnet das Netz flach schattiert mit Drahtgitter
Flach - Drahtgitter</translation>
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
        <source>Reduces noise and artifacts from point clouds
Reduce Noise</source>
        <comment>33450</comment>
        <translation>Reduziert Rauschen und Artefakte in Punktwolken
Rauschen reduzieren</translation>
    </message>
    <message>
        <source>Toggles grid
Grid</source>
        <comment>33479</comment>
        <translation>Schaltet das Raster um
Raster</translation>
    </message>
    <message>
        <source>Mosaic objects
Mosaic</source>
        <comment>33488</comment>
        <translation>Objekte mosaikartig einfärben
Mosaik</translation>
    </message>
    <message>
        <source>Draws objects as points
Points</source>
        <comment>33490</comment>
        <translation>Zeichnet Objekte als Punkte
Punkte</translation>
    </message>
    <message>
        <source>Draws objects as wireframe
Wireframe</source>
        <comment>33491</comment>
        <translation>Zeichnet Objekte als Drahtgitter
Drahtgitter</translation>
    </message>
    <message>
        <source>Draws objects flat shaded
Flat Shaded</source>
        <comment>33492</comment>
        <translation>Zeichnet Objekte flach schattiert
Flach schattiert</translation>
    </message>
    <message>
        <source>Draws objects smooth shaded
Smooth Shaded</source>
        <comment>33493</comment>
        <translation>Zeichnet Objekte glatt schattiert
Glatt schattiert</translation>
    </message>
    <message>
        <source>Draws objects transparent
Transparent</source>
        <comment>33494</comment>
        <translation>Zeichnet Objekte transparent
Transparent</translation>
    </message>
    <message>
        <source>Draws objects flat shaded with wireframe
Shaded Wireframe</source>
        <comment>33495</comment>
        <translation>Zeichnet Objekte flach schattiert mit Drahtgitter
Schattiertes Drahtgitter</translation>
    </message>
    <message>
        <source>Shows 2d-distance between two points
Point Distance 2D</source>
        <comment>33500</comment>
        <translation>Zeigt den 2D-Abstand zweier Punkte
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
        <source>Toggles adding of control points during dragging of 3d lines
Add Control Points</source>
        <comment>33660</comment>
        <translation>Schaltet das Hinzufügen von Kontrollpunkten beim Ziehen von 3D-Linien um
Kontrollpunkte hinzufügen</translation>
    </message>
    <message>
        <source>Plots material thickness
Material thickness</source>
        <comment>33662</comment>
        <translation>Stellt die Materialstärke dar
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
        <source>Toggles transparency of wax layer</source>
        <comment>33708</comment>
        <translation>Schaltet die Transparenz der Wachsschicht um</translation>
    </message>
    <message>
        <source>Toggles visibility of model
Toggle Model</source>
        <comment>33711</comment>
        <translation>Schaltet die Sichtbarkeit des Modells um
Modell umschalten</translation>
    </message>
    <message>
        <source>Toggles visibility of basis
Toggle Basis</source>
        <comment>33714</comment>
        <translation>Schaltet die Sichtbarkeit der Basis um
Basis umschalten</translation>
    </message>
    <message>
        <source>Toggles occlusal plane</source>
        <comment>33717</comment>
        <translation>Schaltet die Okklusionsebene um</translation>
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
        <source>Toggles implant cylinders</source>
        <comment>33740</comment>
        <translation>Schaltet die Implantatzylinder um</translation>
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
        <source>Undoes the last action
Undo</source>
        <comment>57643</comment>
        <translation>Macht die letzte Aktion rückgängig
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
        <source>Enter: Toggle antagonist</source>
        <comment>244</comment>
        <translation>Enter: Antagonist umschalten</translation>
    </message>
    <message>
        <source>ENTER to toggle antagonist</source>
        <comment>251</comment>
        <translation>ENTER schaltet den Antagonisten um</translation>
    </message>
    <message>
        <source>All changes will be lost.
Do you really want to continue?</source>
        <comment>544</comment>
        <translation>Alle Änderungen gehen verloren.
Wollen Sie wirklich fortfahren?</translation>
    </message>
    <message>
        <source>Finish Line</source>
        <comment>545</comment>
        <translation>Abschlusslinie</translation>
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
        <source>Error defining reduction area!</source>
        <comment>347</comment>
        <translation>Fehler beim Festlegen des Reduktionsbereichs!</translation>
    </message>
    <message>
        <source>Partial Reduction</source>
        <comment>349</comment>
        <translation>Teilreduktion</translation>
    </message>
    <message>
        <source>Error inserting cuts!</source>
        <comment>366</comment>
        <translation>Fehler beim Einfügen der Schnitte!</translation>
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
    <message>
        <source>Step</source>
        <comment>61205</comment>
        <translation>Schritt</translation>
    </message>
    <message>
        <source>Computing the insertion direction failed!</source>
        <comment>61206</comment>
        <translation>Die Berechnung der Einschubrichtung ist fehlgeschlagen!</translation>
    </message>
    <message>
        <source>The work model has flaws:</source>
        <comment>61207</comment>
        <translation>Das Arbeitsmodell hat Fehler:</translation>
    </message>
    <message>
        <source>The initial tray has flaws:</source>
        <comment>61208</comment>
        <translation>Die Ausgangsbasis hat Fehler:</translation>
    </message>
    <message>
        <source>The merged tray has flaws:</source>
        <comment>61209</comment>
        <translation>Die vereinigte Basis hat Fehler:</translation>
    </message>
    <message>
        <source>The tray to be exported has flaws:</source>
        <comment>61210</comment>
        <translation>Der zu exportierende Löffel hat Fehler:</translation>
    </message>
    <message>
        <source>- open edges: %d, places: %d, near (%.1f, %.1f, %.1f)</source>
        <comment>61211</comment>
        <translation>- offene Kanten: %d, Stellen: %d, bei (%.1f; %.1f; %.1f)</translation>
    </message>
    <message>
        <source>- separate parts: %d, the smallest near (%.1f, %.1f, %.1f)</source>
        <comment>61212</comment>
        <translation>- getrennte Teile: %d, das kleinste bei (%.1f; %.1f; %.1f)</translation>
    </message>
    <message>
        <source>- crosses itself: %d triangle pairs, places: %d, near (%.1f, %.1f, %.1f)</source>
        <comment>61213</comment>
        <translation>- durchdringt sich selbst: %d Dreieckspaare, Stellen: %d, bei (%.1f; %.1f; %.1f)</translation>
    </message>
    <message>
        <source>- folded edges: %d, places: %d, near (%.1f, %.1f, %.1f)</source>
        <comment>61214</comment>
        <translation>- umgeklappte Kanten: %d, Stellen: %d, bei (%.1f; %.1f; %.1f)</translation>
    </message>
    <message>
        <source>- handles where no channel or hole was cut: %d</source>
        <comment>61215</comment>
        <translation>- Henkel, wo weder Kanal noch Loch geschnitten wurde: %d</translation>
    </message>
    <message>
        <source>- thinner than 0.45 mm: %d vertices, places: %d, the thinnest %.2f mm near (%.1f, %.1f, %.1f)</source>
        <comment>61216</comment>
        <translation>- dünner als 0,45 mm: %d Eckpunkte, Stellen: %d, die dünnste %.2f mm bei (%.1f; %.1f; %.1f)</translation>
    </message>
    <message>
        <source>Check the result before you go on.</source>
        <comment>61217</comment>
        <translation>Prüfen Sie das Ergebnis, bevor Sie fortfahren.</translation>
    </message>
    <message>
        <source>Export it anyway?</source>
        <comment>61218</comment>
        <translation>Trotzdem exportieren?</translation>
    </message>
    <message>
        <source>The flaws could not be checked.</source>
        <comment>61219</comment>
        <translation>Die Fehler konnten nicht geprüft werden.</translation>
    </message>
    <message>
        <source>- non-manifold edges (of more than two triangles): %d, places: %d, near (%.1f, %.1f, %.1f)</source>
        <comment>61220</comment>
        <translation>- nicht-mannigfaltige Kanten (an mehr als zwei Dreiecken): %d, Stellen: %d, bei (%.1f; %.1f; %.1f)</translation>
    </message>
    <message>
        <source>- misoriented edges (neighbours wound the same way): %d, places: %d, near (%.1f, %.1f, %.1f)</source>
        <comment>61221</comment>
        <translation>- falsch orientierte Kanten (Nachbarn gleichsinnig umlaufen): %d, Stellen: %d, bei (%.1f; %.1f; %.1f)</translation>
    </message>
    <message>
        <source>- non-manifold vertices (fans of triangles meeting in a point): %d, places: %d, near (%.1f, %.1f, %.1f)</source>
        <comment>61222</comment>
        <translation>- nicht-mannigfaltige Eckpunkte (Dreiecksfächer, die sich in einem Punkt treffen): %d, Stellen: %d, bei (%.1f; %.1f; %.1f)</translation>
    </message>
    <message>
        <source>Show the places in the view?</source>
        <comment>61230</comment>
        <translation>Die Stellen in der Ansicht zeigen?</translation>
    </message>
    <message>
        <source>Flawed place %d of %d</source>
        <comment>61231</comment>
        <translation>Fehlerstelle %d von %d</translation>
    </message>
    <message>
        <source>- degenerate triangles (no area or an angle under 0.5 degrees): %d, places: %d, near (%.1f, %.1f, %.1f)</source>
        <comment>61223</comment>
        <translation>- entartete Dreiecke (ohne Fläche oder mit einem Winkel unter 0,5 Grad): %d, Stellen: %d, bei (%.1f; %.1f; %.1f)</translation>
    </message>
    <message>
        <source>Define the occlusal plane first (step 5/9, &quot;Define Occlusal Plane&quot;): the bite rim stands on it.</source>
        <comment>61240</comment>
        <translation>Legen Sie zuerst die Okklusionsebene fest (Schritt 5/9, &quot;Okklusionsebene festlegen&quot;): der Bisswall steht auf ihr.</translation>
    </message>
    <message>
        <source>LMB to pick, RMB to end the open curve</source>
        <comment>61241</comment>
        <translation>LMT zum Picken, RMT zum Beenden der offenen Kurve</translation>
    </message>
    <message>
        <source>Wheel over a handle to change the width, Ctrl + wheel the height; OK to finish</source>
        <comment>61242</comment>
        <translation>Mausrad über einem Griff ändert die Breite, Strg + Mausrad die Höhe; OK zum Abschließen</translation>
    </message>
    <message>
        <source>The tray was exported to %s</source>
        <comment>61243</comment>
        <translation>Der Löffel wurde exportiert nach %s</translation>
    </message>
    <message>
        <source>The element does not reach the tray and would not be merged. Move it onto the tray (the wheel over its centre moves it up and down), then press OK again.</source>
        <comment>61302</comment>
        <translation>Das Element erreicht den Löffel nicht und würde nicht verbunden. Schieben Sie es auf den Löffel (das Mausrad über seiner Mitte bewegt es auf und ab) und drücken Sie dann erneut OK.</translation>
    </message>
    <message>
        <source>The lettering would leave the tray thinner than 0.45 mm here (the thinnest %.2f mm). Move it to a flatter place or make it smaller, then press OK again.</source>
        <comment>61363</comment>
        <translation>Die Beschriftung würde den Löffel hier dünner als 0,45 mm lassen (die dünnste Stelle %.2f mm). Schieben Sie sie an eine flachere Stelle oder verkleinern Sie sie und drücken Sie dann erneut OK.</translation>
    </message>
    <message>
        <source>The lettering would fold the tray&apos;s surface or make it cross itself here. Move it to a flatter place or make it smaller, then press OK again.</source>
        <comment>61364</comment>
        <translation>Die Beschriftung würde die Oberfläche des Löffels hier falten oder sich selbst durchdringen lassen. Schieben Sie sie an eine flachere Stelle oder verkleinern Sie sie und drücken Sie dann erneut OK.</translation>
    </message>
    <message>
        <source>The hole would leave the tray thinner than 0.45 mm here (the thinnest %.2f mm). Look straight onto the wall where the hole is to go, or place it elsewhere.</source>
        <comment>61365</comment>
        <translation>Das Loch würde den Löffel hier dünner als 0,45 mm lassen (die dünnste Stelle %.2f mm). Blicken Sie senkrecht auf die Wand, durch die das Loch gehen soll, oder setzen Sie es an eine andere Stelle.</translation>
    </message>
    <message>
        <source>The hole would fold the tray&apos;s surface or make it cross itself here. Look straight onto the wall where the hole is to go, or place it elsewhere.</source>
        <comment>61366</comment>
        <translation>Das Loch würde die Oberfläche des Löffels hier falten oder sich selbst durchdringen lassen. Blicken Sie senkrecht auf die Wand, durch die das Loch gehen soll, oder setzen Sie es an eine andere Stelle.</translation>
    </message>
    <message>
        <source>A: Antagonist clearance on / off</source>
        <comment>61367</comment>
        <translation>A: Abstand zum Antagonisten ein / aus</translation>
    </message>
    <message>
        <source>Import failed!</source>
        <comment>61590</comment>
        <translation>Import fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Ini bin-file failed!</source>
        <comment>61591</comment>
        <translation>Initialisierung der bin-Datei fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Loading...</source>
        <comment>61592</comment>
        <translation>Wird geladen...</translation>
    </message>
    <message>
        <source>CAM Options</source>
        <comment>61593</comment>
        <translation>CAM-Optionen</translation>
    </message>
    <message>
        <source>Precision:</source>
        <comment>61594</comment>
        <translation>Genauigkeit:</translation>
    </message>
    <message>
        <source>Low</source>
        <comment>61595</comment>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>Middle</source>
        <comment>61596</comment>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>High</source>
        <comment>61597</comment>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Initialize</source>
        <comment>1411</comment>
        <translation>Initialisieren</translation>
    </message>
    <message>
        <source>Fast Backward</source>
        <comment>1419</comment>
        <translation>Schnell rückwärts</translation>
    </message>
    <message>
        <source>Play Backward</source>
        <comment>1420</comment>
        <translation>Rückwärts abspielen</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>1421</comment>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Play</source>
        <comment>1422</comment>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Fast Forward</source>
        <comment>1423</comment>
        <translation>Schnell vorwärts</translation>
    </message>
    <message>
        <source>Exit</source>
        <comment>1424</comment>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Goto</source>
        <comment>1425</comment>
        <translation>Gehe zu</translation>
    </message>
    <message>
        <source>Single Step</source>
        <comment>1426</comment>
        <translation>Einzelschritt</translation>
    </message>
    <message>
        <source>Options</source>
        <comment>1427</comment>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Step Backward</source>
        <comment>1428</comment>
        <translation>Schritt zurück</translation>
    </message>
    <message>
        <source>Playing...</source>
        <comment>61598</comment>
        <translation>Abspielen...</translation>
    </message>
    <message>
        <source>Reverse Playing...</source>
        <comment>61599</comment>
        <translation>Rückwärts abspielen...</translation>
    </message>
    <message>
        <source>Fast Rewind...</source>
        <comment>61600</comment>
        <translation>Schneller Rücklauf...</translation>
    </message>
    <message>
        <source>Fast Forward...</source>
        <comment>61601</comment>
        <translation>Schneller Vorlauf...</translation>
    </message>
    <message>
        <source>Out of range</source>
        <comment>61602</comment>
        <translation>Außerhalb des Bereichs</translation>
    </message>
    <message>
        <source>Alinging...</source>
        <comment>61244</comment>
        <translation>Ausrichten...</translation>
    </message>
    <message>
        <source>Building clouds...</source>
        <comment>61245</comment>
        <translation>Punktwolken werden erstellt...</translation>
    </message>
    <message>
        <source>Calculate confidence values...</source>
        <comment>61246</comment>
        <translation>Konfidenzwerte werden berechnet...</translation>
    </message>
    <message>
        <source>Calculating curvature...</source>
        <comment>61247</comment>
        <translation>Krümmung wird berechnet...</translation>
    </message>
    <message>
        <source>Calculating initial costs...</source>
        <comment>61248</comment>
        <translation>Anfangskosten werden berechnet...</translation>
    </message>
    <message>
        <source>Calculating mesh...</source>
        <comment>61249</comment>
        <translation>Netz wird berechnet...</translation>
    </message>
    <message>
        <source>Calculating neighbors...</source>
        <comment>61250</comment>
        <translation>Nachbarn werden berechnet...</translation>
    </message>
    <message>
        <source>Calculating normals...</source>
        <comment>61251</comment>
        <translation>Normalen werden berechnet...</translation>
    </message>
    <message>
        <source>Calculating optimal direction...</source>
        <comment>61252</comment>
        <translation>Optimale Richtung wird berechnet...</translation>
    </message>
    <message>
        <source>Calculating undercuts...</source>
        <comment>61253</comment>
        <translation>Unterschnitte werden berechnet...</translation>
    </message>
    <message>
        <source>Calculating volume...</source>
        <comment>61254</comment>
        <translation>Volumen wird berechnet...</translation>
    </message>
    <message>
        <source>Checking intersections...</source>
        <comment>61255</comment>
        <translation>Überschneidungen werden geprüft...</translation>
    </message>
    <message>
        <source>Cleaning cloud...</source>
        <comment>61256</comment>
        <translation>Punktwolke wird bereinigt...</translation>
    </message>
    <message>
        <source>Clipping Mesh...</source>
        <comment>61257</comment>
        <translation>Netz wird beschnitten...</translation>
    </message>
    <message>
        <source>Contact Points...</source>
        <comment>61258</comment>
        <translation>Kontaktpunkte...</translation>
    </message>
    <message>
        <source>Creating model...</source>
        <comment>61259</comment>
        <translation>Modell wird erstellt...</translation>
    </message>
    <message>
        <source>Filling holes...</source>
        <comment>61260</comment>
        <translation>Löcher werden gefüllt...</translation>
    </message>
    <message>
        <source>Filling small holes...</source>
        <comment>61261</comment>
        <translation>Kleine Löcher werden gefüllt...</translation>
    </message>
    <message>
        <source>Finalizing...</source>
        <comment>61262</comment>
        <translation>Abschließen...</translation>
    </message>
    <message>
        <source>Finding Border...</source>
        <comment>61263</comment>
        <translation>Rand wird gesucht...</translation>
    </message>
    <message>
        <source>Fitting...</source>
        <comment>61264</comment>
        <translation>Einpassen...</translation>
    </message>
    <message>
        <source>Initialization...</source>
        <comment>61265</comment>
        <translation>Initialisierung...</translation>
    </message>
    <message>
        <source>Initializing...</source>
        <comment>61266</comment>
        <translation>Initialisierung...</translation>
    </message>
    <message>
        <source>Intersecting mesh with lines...</source>
        <comment>61267</comment>
        <translation>Netz wird mit Linien geschnitten...</translation>
    </message>
    <message>
        <source>Loading data...</source>
        <comment>61268</comment>
        <translation>Daten werden geladen...</translation>
    </message>
    <message>
        <source>Loading file...</source>
        <comment>61269</comment>
        <translation>Datei wird geladen...</translation>
    </message>
    <message>
        <source>Loading scan...</source>
        <comment>61270</comment>
        <translation>Scan wird geladen...</translation>
    </message>
    <message>
        <source>Mesh boundaries...</source>
        <comment>61271</comment>
        <translation>Netzränder...</translation>
    </message>
    <message>
        <source>Meshing polylines...</source>
        <comment>61272</comment>
        <translation>Polylinien werden vernetzt...</translation>
    </message>
    <message>
        <source>Meshing...</source>
        <comment>61273</comment>
        <translation>Vernetzen...</translation>
    </message>
    <message>
        <source>Offsetting curve...</source>
        <comment>61274</comment>
        <translation>Kurve wird versetzt...</translation>
    </message>
    <message>
        <source>Preparing patches...</source>
        <comment>61275</comment>
        <translation>Flächenstücke werden vorbereitet...</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <comment>61276</comment>
        <translation>Vorbereiten...</translation>
    </message>
    <message>
        <source>Preprocessing...</source>
        <comment>61277</comment>
        <translation>Vorverarbeitung...</translation>
    </message>
    <message>
        <source>Reading file...</source>
        <comment>61278</comment>
        <translation>Datei wird gelesen...</translation>
    </message>
    <message>
        <source>Reading...</source>
        <comment>61279</comment>
        <translation>Lesen...</translation>
    </message>
    <message>
        <source>Reducing...</source>
        <comment>61280</comment>
        <translation>Reduzieren...</translation>
    </message>
    <message>
        <source>Remeshing...</source>
        <comment>61281</comment>
        <translation>Neu vernetzen...</translation>
    </message>
    <message>
        <source>Removing concave areas...</source>
        <comment>61282</comment>
        <translation>Konkave Bereiche werden entfernt...</translation>
    </message>
    <message>
        <source>Removing small parts...</source>
        <comment>61283</comment>
        <translation>Kleine Teile werden entfernt...</translation>
    </message>
    <message>
        <source>Removing undercuts...</source>
        <comment>61284</comment>
        <translation>Unterschnitte werden entfernt...</translation>
    </message>
    <message>
        <source>Repairing Mesh...</source>
        <comment>61285</comment>
        <translation>Netz wird repariert...</translation>
    </message>
    <message>
        <source>Saving cloud as ply file...</source>
        <comment>61286</comment>
        <translation>Punktwolke wird als PLY-Datei gespeichert...</translation>
    </message>
    <message>
        <source>Saving cloud as pxa file...</source>
        <comment>61287</comment>
        <translation>Punktwolke wird als PXA-Datei gespeichert...</translation>
    </message>
    <message>
        <source>Saving cloud as sbp file...</source>
        <comment>61288</comment>
        <translation>Punktwolke wird als SBP-Datei gespeichert...</translation>
    </message>
    <message>
        <source>Saving mesh as off file...</source>
        <comment>61289</comment>
        <translation>Netz wird als OFF-Datei gespeichert...</translation>
    </message>
    <message>
        <source>Saving point cloud to xyz file...</source>
        <comment>61290</comment>
        <translation>Punktwolke wird als XYZ-Datei gespeichert...</translation>
    </message>
    <message>
        <source>Saving scan...</source>
        <comment>61291</comment>
        <translation>Scan wird gespeichert...</translation>
    </message>
    <message>
        <source>Segmentation...</source>
        <comment>61292</comment>
        <translation>Segmentierung...</translation>
    </message>
    <message>
        <source>Sharp edges...</source>
        <comment>61293</comment>
        <translation>Scharfe Kanten...</translation>
    </message>
    <message>
        <source>Smoothing...</source>
        <comment>61294</comment>
        <translation>Glätten...</translation>
    </message>
    <message>
        <source>Splitting...</source>
        <comment>61295</comment>
        <translation>Aufteilen...</translation>
    </message>
    <message>
        <source>Stitching...</source>
        <comment>61296</comment>
        <translation>Zusammenfügen...</translation>
    </message>
    <message>
        <source>Storing data...</source>
        <comment>61297</comment>
        <translation>Daten werden gespeichert...</translation>
    </message>
    <message>
        <source>Updating normals...</source>
        <comment>61298</comment>
        <translation>Normalen werden aktualisiert...</translation>
    </message>
    <message>
        <source>Updating vertices...</source>
        <comment>61299</comment>
        <translation>Eckpunkte werden aktualisiert...</translation>
    </message>
    <message>
        <source>Updating view...</source>
        <comment>61300</comment>
        <translation>Ansicht wird aktualisiert...</translation>
    </message>
    <message>
        <source>Repair Mesh left holes open in %s: %d. No patch closes them without giving an edge a third triangle. Check the result.</source>
        <comment>61301</comment>
        <translation>Netz reparieren hat in %s Löcher offen gelassen: %d. Kein Flicken schließt sie, ohne einer Kante ein drittes Dreieck zu geben. Prüfen Sie das Ergebnis.</translation>
    </message>
    <message>
        <source>LMB to delete the element under the cursor, CTRL+Z to undo, ESC to abort</source>
        <comment>61340</comment>
        <translation>LMT zum Löschen des Elements unter dem Cursor, STRG+Z zum Rückgängigmachen, ESC zum Abbrechen</translation>
    </message>
    <message>
        <source>Delete Element</source>
        <comment>61341</comment>
        <translation>Element löschen</translation>
    </message>
    <message>
        <source>LMB to pick along the pencil line, a click on the start dot closes the contour, ESC to abort</source>
        <comment>61342</comment>
        <translation>LMT zum Picken entlang der Bleistiftlinie, ein Klick auf den Startpunkt schließt die Kontur, ESC zum Abbrechen</translation>
    </message>
    <message>
        <source>The library material sets these values. With the indication &quot;%s&quot; (step 1/9) they can be changed, and step 7/9 offers the bite rim.</source>
        <comment>61360</comment>
        <translation>Das Material aus der Bibliothek legt diese Werte fest. Mit der Indikation &quot;%s&quot; (Schritt 1/9) sind sie änderbar, und Schritt 7/9 bietet den Bisswall.</translation>
    </message>
    <message>
        <source>A bite rim needs the indication &quot;%s&quot; (step 1/9); the library materials have none.</source>
        <comment>61361</comment>
        <translation>Ein Bisswall braucht die Indikation &quot;%s&quot; (Schritt 1/9); die Materialien der Bibliothek haben keinen.</translation>
    </message>
    <message>
        <source>No: nothing is written, and the view shows the places.</source>
        <comment>61362</comment>
        <translation>Nein: nichts wird geschrieben, und die Ansicht zeigt die Stellen.</translation>
    </message>
    <message>
        <source>LMB to pick, mouse to transform view, DoubleClick LMB to end</source>
        <comment>129</comment>
        <translation>LMT zum Picken, Maus zum Bewegen der Ansicht, Doppelklick LMT zum Beenden</translation>
    </message>
    <message>
        <source>Constructing 3D text failed!</source>
        <comment>422</comment>
        <translation>Das Erzeugen des 3D-Textes ist fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Error blocking out manually!</source>
        <comment>402</comment>
        <translation>Fehler beim manuellen Ausblocken!</translation>
    </message>
    <message>
        <source>Add Wax Geometry</source>
        <comment>406</comment>
        <translation>Wachsgeometrie hinzufügen</translation>
    </message>
    <message>
        <source>Error finalizing element!</source>
        <comment>425</comment>
        <translation>Fehler beim Fertigstellen des Elements!</translation>
    </message>
    <message>
        <source>Error engraving basis!</source>
        <comment>423</comment>
        <translation>Fehler beim Gravieren der Basis!</translation>
    </message>
    <message>
        <source>Engrave Basis</source>
        <comment>424</comment>
        <translation>Basis gravieren</translation>
    </message>
    <message>
        <source>Depth:</source>
        <comment>205</comment>
        <translation>Tiefe:</translation>
    </message>
    <message>
        <source>SHIFT/MMB + Wheel: Alter diameter</source>
        <comment>208</comment>
        <translation>UMSCHALT/MMT + Rad: Durchmesser ändern</translation>
    </message>
    <message>
        <source>mm</source>
        <comment>218</comment>
        <translation>mm</translation>
    </message>
    <message>
        <source>%</source>
        <comment>219</comment>
        <translation>%</translation>
    </message>
    <message>
        <source>Intensity:</source>
        <comment>220</comment>
        <translation>Intensität:</translation>
    </message>
    <message>
        <source>LMB: Perform operation</source>
        <comment>288</comment>
        <translation>LMT: Operation ausführen</translation>
    </message>
    <message>
        <source>ENTER: Toggle other elements</source>
        <comment>294</comment>
        <translation>EINGABE: Andere Elemente umschalten</translation>
    </message>
    <message>
        <source>ESC to Finish</source>
        <comment>356</comment>
        <translation>ESC zum Beenden</translation>
    </message>
    <message>
        <source>LMB to perform operation, SHIFT/MMB + Wheel to alter diameter, ESC to exit</source>
        <comment>413</comment>
        <translation>LMT zum Ausführen der Operation, UMSCHALT/MMT + Rad zum Ändern des Durchmessers, ESC zum Beenden</translation>
    </message>
    <message>
        <source>Add Holes</source>
        <comment>415</comment>
        <translation>Löcher hinzufügen</translation>
    </message>
    <message>
        <source>Error adding hole!</source>
        <comment>416</comment>
        <translation>Fehler beim Hinzufügen des Lochs!</translation>
    </message>
    <message>
        <source>Error adding gingiva stop!</source>
        <comment>427</comment>
        <translation>Fehler beim Hinzufügen des Gingiva-Stopps!</translation>
    </message>
    <message>
        <source>Page Up/Down: Alter ratio</source>
        <comment>436</comment>
        <translation>Bild auf/ab: Verhältnis ändern</translation>
    </message>
    <message>
        <source>SPACE: Flip ratio</source>
        <comment>437</comment>
        <translation>LEERTASTE: Verhältnis umkehren</translation>
    </message>
</context>
<context>
    <name>CCastTelCrownWizardDlg</name>
    <message>
        <source>Inner Surface</source>
        <translation>Innenfläche</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Spacing</source>
        <translation>Zementspalt</translation>
    </message>
    <message>
        <source>Occlusal Surface:</source>
        <translation>Okklusalfläche:</translation>
    </message>
    <message>
        <source>Transitional Area:</source>
        <translation>Übergangsbereich:</translation>
    </message>
    <message>
        <source>Lateral Surface:</source>
        <translation>Lateralfläche:</translation>
    </message>
    <message>
        <source>Additional Spacing:</source>
        <translation>Zusätzlicher Spalt:</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Area Limits</source>
        <translation>Bereichsgrenzen</translation>
    </message>
    <message>
        <source>Occlusal:</source>
        <translation>Okklusal:</translation>
    </message>
    <message>
        <source>Lateral:</source>
        <translation>Lateral:</translation>
    </message>
    <message>
        <source>Thickness</source>
        <translation>Stärke</translation>
    </message>
    <message>
        <source>General:</source>
        <translation>Allgemein:</translation>
    </message>
    <message>
        <source>Margin Line Area:</source>
        <translation>Randbereich:</translation>
    </message>
    <message>
        <source>Area Limit</source>
        <translation>Bereichsgrenze</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation>Höhe:</translation>
    </message>
    <message>
        <source>Tooth Model</source>
        <translation>Zahnmodell</translation>
    </message>
    <message>
        <source>Library:</source>
        <translation>Bibliothek:</translation>
    </message>
    <message>
        <source>Tooth:</source>
        <translation>Zahn:</translation>
    </message>
    <message>
        <source>Adjustment</source>
        <translation>Ausrichtung</translation>
    </message>
    <message>
        <source>Buccal/Lingual</source>
        <translation>Bukkal/Lingual</translation>
    </message>
    <message>
        <source>Mesial/Distal</source>
        <translation>Mesial/Distal</translation>
    </message>
    <message>
        <source>Occlusal</source>
        <translation>Okklusal</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Frei</translation>
    </message>
    <message>
        <source>Band Properties</source>
        <translation>Bandeigenschaften</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>Breite:</translation>
    </message>
    <message>
        <source>Angle:</source>
        <translation>Winkel:</translation>
    </message>
    <message>
        <source>Adjust:</source>
        <translation>Anpassen:</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Select Region</source>
        <translation>Bereich wählen</translation>
    </message>
    <message>
        <source>Cusps</source>
        <translation>Höcker</translation>
    </message>
    <message>
        <source>Parts</source>
        <translation>Teile</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Vollständig</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Reduction Parameters</source>
        <translation>Reduktionsparameter</translation>
    </message>
    <message>
        <source>Define Area</source>
        <translation>Bereich festlegen</translation>
    </message>
    <message>
        <source>Depth:</source>
        <translation>Tiefe:</translation>
    </message>
    <message>
        <source>Max. Depth:</source>
        <translation>Max. Tiefe:</translation>
    </message>
    <message>
        <source>Labial:</source>
        <translation>Labial:</translation>
    </message>
    <message>
        <source>Lingual:</source>
        <translation>Lingual:</translation>
    </message>
    <message>
        <source>Mesial:</source>
        <translation>Mesial:</translation>
    </message>
    <message>
        <source>Distal:</source>
        <translation>Distal:</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Breite</translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>Winkel</translation>
    </message>
    <message>
        <source>Segment</source>
        <translation>Segment</translation>
    </message>
</context>
</TS>
