<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="xx">
<context>
    <name>AlarmManagerUI::CAlarmManagerWidget</name>
    <message>
        <source>alarm cfg details</source>
        <translation>Description under widget</translation>
    </message>
</context>
</TS>
