; Windows NT 4.0 SP6 workstation with Internet Explorer 5.01: OSVERSIONINFOEXA and the
; shell's special folders.
[machine]
name=nt4-sp6-admin
include=nt4-sp5-admin

[os]
csd=Service Pack 6
servicepack=6
producttype=1
versionex=1

[modules]
comctl32=5.81.0

[hklm]
SOFTWARE\Microsoft\Internet Explorer|Version=sz:5.00.2919.6307
