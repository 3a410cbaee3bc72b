<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>LumoHost::HomePageRenderer</name>
    <message>
        <source>Home</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>%1 in %2</source>
        <translation>%1 in %2</translation>
    </message>
</context>
<context>
    <name>LumoHost::InspectCommand</name>
    <message>
        <source>%1: home page</source>
        <translation>%1: Startseite</translation>
    </message>
</context>
<context>
    <name>LumoHost::TextReportWriter</name>
    <message>
        <source>Plug-ins: %1, fine: %2, failed: %3</source>
        <translation>Plug-ins: %1, in Ordnung: %2, fehlgeschlagen: %3</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ja</translation>
    </message>
    <message>
        <source>no</source>
        <translation>nein</translation>
    </message>
    <message>
        <source> (not found in the skin: %1)</source>
        <translation> (nicht im Skin gefunden: %1)</translation>
    </message>
    <message>
        <source>Plug-in %1</source>
        <translation>Plug-in %1</translation>
    </message>
    <message>
        <source>IID</source>
        <translation>IID</translation>
    </message>
    <message>
        <source>Class name</source>
        <translation>Klassenname</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Schlüssel</translation>
    </message>
    <message>
        <source>Qt version</source>
        <translation>Qt-Version</translation>
    </message>
    <message>
        <source>Plug-in name</source>
        <translation>Plug-in-Name</translation>
    </message>
    <message>
        <source>Right name</source>
        <translation>Rechtename</translation>
    </message>
    <message>
        <source>Managers taken</source>
        <translation>Übernommene Manager</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>Übersetzung</translation>
    </message>
    <message>
        <source>Home-page entry</source>
        <translation>Eintrag der Startseite</translation>
    </message>
    <message>
        <source>Widget name</source>
        <translation>Widget-Name</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Image 1</source>
        <translation>Bild 1</translation>
    </message>
    <message>
        <source>Image 2</source>
        <translation>Bild 2</translation>
    </message>
    <message>
        <source>Aux texts</source>
        <translation>Zusatztexte</translation>
    </message>
    <message>
        <source>Aux data</source>
        <translation>Zusatzdaten</translation>
    </message>
    <message>
        <source>invalid</source>
        <translation>ungültig</translation>
    </message>
    <message>
        <source>Aux flag</source>
        <translation>Zusatzflag</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Icons</source>
        <translation>Symbole</translation>
    </message>
    <message>
        <source>aux</source>
        <translation>Zusatz</translation>
    </message>
    <message>
        <source>Main manager</source>
        <translation>Hauptmanager</translation>
    </message>
    <message>
        <source>%1 getter calls</source>
        <translation>%1 Getter-Aufrufe</translation>
    </message>
    <message>
        <source>Notification</source>
        <translation>Benachrichtigung</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Sandbox</source>
        <translation>Sandbox</translation>
    </message>
</context>
</TS>
