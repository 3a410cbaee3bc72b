<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="xx">
<context>
    <name>AlarmManagerUI::CAlarmManagerWidget</name>
    <message>
        <source>Event Config</source>
        <translation>Title under widget</translation>
    </message>
</context>
</TS>
