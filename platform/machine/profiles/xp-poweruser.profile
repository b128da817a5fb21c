; The Windows XP SP2 workstation of xp-admin, used by a member of Power Users.
[machine]
include=xp-admin
name=xp-poweruser

[identity]
user=User

[user.User]
groups=None, Everyone, Power Users, Users, INTERACTIVE, Authenticated Users
