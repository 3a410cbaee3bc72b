<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AlarmManagerUI::CAlarmManagerWidget</name>
    <message numerus="yes">
        <source>alarm cfg details</source>
        <translation>
            <numerusform>Description in the singular</numerusform>
            <numerusform>Description in the plural</numerusform>
        </translation>
    </message>
</context>
</TS>
