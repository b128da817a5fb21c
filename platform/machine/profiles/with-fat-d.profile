; Option: a FAT drive D: (ROOT/drive_d), whose volume keeps no access lists.
[folders]
drive_d=

[drives]
D=FAT32, 0x00000006, 0x1A2B3C4D, DATA
