<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>ExamplePlugin</name>
    <message>
        <source>Example Entry</source>
        <translation>Beispieleintrag</translation>
    </message>
</context>
</TS>
