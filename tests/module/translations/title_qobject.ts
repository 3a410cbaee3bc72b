<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="xx">
<context>
    <name>QObject</name>
    <message>
        <source>Event Config</source>
        <translation>Title under QObject</translation>
    </message>
</context>
</TS>
