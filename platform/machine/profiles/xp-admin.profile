; Windows XP SP2 workstation; the user is an administrator.
[machine]
name=xp-admin

[codepages]
ansi=1252
oem=437
console=65001

[folders]
drive_c=
drive_c/WINDOWS=
drive_c/WINDOWS/system32=
drive_c/WINDOWS/Temp=
drive_c/Program Files=
