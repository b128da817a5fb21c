; The Windows XP SP2 workstation of xp-admin, used by a plain user.
[machine]
include=xp-admin
name=xp-user

[identity]
user=User
