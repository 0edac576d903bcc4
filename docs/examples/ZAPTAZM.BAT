@echo off
rem C:\OPUS\ZAPTAZM.BAT, named in OPUS's protocol entry: OPUS starts it
rem with -T and its task number, and the unix line hands that on.
unix /usr/local/bin/opus-zmodem %1
