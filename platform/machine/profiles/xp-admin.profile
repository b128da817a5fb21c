; Windows XP SP2 workstation; the user is an administrator.
[machine]
name=xp-admin

[codepages]
ansi=1252
oem=437
console=65001

[time]
; Local time = UTC - bias, in minutes, as Windows keeps the time-zone bias; 0 is UTC.
bias=0

[fonts]
; The default font's fixed cell in pixels: every character is this wide.
default_width=6
default_height=13

[folders]
drive_c=
drive_c/WINDOWS=
drive_c/WINDOWS/system32=
drive_c/WINDOWS/Temp=
drive_c/Program Files=
