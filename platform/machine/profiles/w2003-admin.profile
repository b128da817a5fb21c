; Windows Server 2003 SP1, the user an administrator.
[machine]
name=w2003-admin
include=xp-admin

[os]
platform=2
major=5
minor=2
build=3790
csd=Service Pack 1
servicepack=1
suite=0x110
producttype=3
versionex=1

[hklm]
SOFTWARE\Microsoft\Internet Explorer|Version=sz:6.0.3790.1830
SYSTEM\CurrentControlSet\Control\ProductOptions|ProductType=sz:ServerNT
