<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AlarmManagerUI::CAlarmManagerWidget</name>
    <message>
        <source>alarm cfg details</source>
        <translation>Details der Alarmkonfiguration</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Event Config</source>
        <translation>Ereigniskonfiguration</translation>
    </message>
</context>
</TS>
