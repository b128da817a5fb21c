; Windows NT 4.0 SP5 workstation: no OSVERSIONINFOEXA, no Uxtheme.dll.
[machine]
name=nt4-sp5-admin
include=xp-admin

[os]
platform=2
major=4
minor=0
build=1381
csd=Service Pack 5
servicepack=5
suite=0
versionex=0

[modules]
comctl32=4.70.0
uxtheme=0
