#!/bin/bash
# make run-<installer>: runs an installer built in $BUILD (INSTALLER, its path below
# the build) with the given arguments in the machine of WINPLAT_ROOT (else the default
# machine, made when missing), with no drive mapping the host's files for the installer
# and the programs it starts (WINPLAT_HOST_DRIVE=none: the machine keeps its host drive,
# through which make run writes its keys), then shows what it did there:
# the registry keys of KEYS (separated by "|"), both PATH values, the files with their
# SHA-256, the install folder's access list, the links, services.txt and the programs
# started. When ARGS_TEXT is set, the arguments are its words instead, written as on a
# Windows command line: blanks part them, double (or single) quotes group, and
# backslashes stay as they are ("-installDir=C:\Labs\Halvern-lab").
set -u
if [ -n "${ARGS_TEXT+set}" ]; then
  words=$(mktemp)
  /usr/bin/python3 - "$ARGS_TEXT" >"$words" <<'EOF' || { rm -f "$words"; exit 2; }
import shlex, sys
lexer = shlex.shlex(sys.argv[1], posix=True)
lexer.whitespace_split, lexer.escape, lexer.commenters = True, "", ""
try:
    sys.stdout.write("".join(word + "\0" for word in lexer))
except ValueError as error:
    sys.exit("ARGS: %s" % error)
EOF
  mapfile -d '' -t arguments <"$words"
  rm -f "$words"
  set -- "${arguments[@]}"
fi
build=${BUILD:-build}
machine=$build/platform/tools/winplat-machine
installer=$build/$INSTALLER
root=${WINPLAT_ROOT:-${XDG_STATE_HOME:-$HOME/.local/state}/winplat/default}
export WINPLAT_ROOT=$root
# The machine's first use makes it where the root holds none yet (missing, empty, holding
# only ui-script.txt, or a making cut short); a machine's files are never made over. The
# transcript's length before the run is kept.
transcript_lines=$(set -o pipefail; "$machine" transcript | wc -l) || exit 1
if [ ! -f "$root/machine.ini" ]; then
  echo "run_installer: $root holds a machine without its machine.ini; restore it, or start from an empty folder" >&2
  exit 1
fi

# A Windows path of drive C: as the host file that holds it.
host_path() {
  local rest=${1#[Cc]:\\}
  printf '%s/drive_c/%s' "$root" "${rest//\\//}"
}

echo "== $installer $*"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Nothing outside the machine, for this run only: no drive maps the host's files.
WINPLAT_HOST_DRIVE=none "$installer" "$@" | tee "$log"
code=${PIPESTATUS[0]}
echo "== exit code $code"

echo "== keys"
IFS='|' read -r -a keys <<<"${KEYS:-}"
for key in "${keys[@]}"; do
  "$machine" reg query "$key" /s 2>/dev/null || echo "$key: none"
done

echo "== PATH"
for key in 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' 'HKCU\Environment'; do
  value=$("$machine" reg query "$key" 2>/dev/null | grep -i '^ *path ')
  value=${value#"${value%%[! ]*}"}
  printf '%s: %s\n' "$key" "${value:-no PATH}"
done

echo "== files (SHA-256)"
folder=
while IFS= read -r line; do
  file=${line#Installing }
  folder=${file%\\*}
  host=$(host_path "$file")
  if [ -f "$host" ]; then
    printf '%s  %s\n' "$(sha256sum <"$host" | cut -c1-64)" "$file"
  else
    printf '%-64s  %s\n' "(gone)" "$file"
  fi
done < <(grep '^Installing [Cc]:' "$log" | tr -d '\r')

if [ -n "$folder" ]; then
  echo "== access list of $folder"
  /usr/bin/python3 - "$root/meta/fs.db" "$folder" <<'EOF'
import struct, sys
db, folder = sys.argv[1], sys.argv[2]
entry = None
try:
    for line in open(db, encoding="utf-8", errors="replace"):
        security, _, path = line.rstrip("\n").partition("\t")
        if path.lower() == folder.lower():
            entry = security
except FileNotFoundError:
    pass
if entry is None:
    sys.exit(print("(the drive's default)"))
control, _, acl = entry.partition(":")
print("control 0x" + control + (" (protected)" if int(control, 16) & 0x1000 else ""))
acl = bytes.fromhex(acl)
count, offset = struct.unpack_from("<H", acl, 4)[0], 8
for _ in range(count):
    kind, flags, size, mask = struct.unpack_from("<BBHI", acl, offset)
    sid = acl[offset + 8:offset + size]
    authority = int.from_bytes(sid[2:8], "big")
    subs = [struct.unpack_from("<I", sid, 8 + 4 * i)[0] for i in range(sid[1])]
    text = "S-%d-%d" % (sid[0], authority) + "".join("-%d" % s for s in subs)
    print("%s %s mask 0x%08X inheritance %d" % ("allow" if kind == 0 else "deny", text, mask, flags & 3))
    offset += size
EOF
fi

echo "== links"
while IFS= read -r line; do
  link=${line#Creating shortcut }
  host=$(host_path "$link")
  echo "$link"
  if [ -f "$host" ]; then
    lnkinfo "$host" 2>/dev/null | grep -E 'Local path|Command line arguments|Working directory|Description' | sed 's/^/  /'
  else
    echo "  (gone)"
  fi
done < <(grep '^Creating shortcut ' "$log" | tr -d '\r')

if [ -f "$root/services.txt" ]; then
  echo "== services.txt"
  cat "$root/services.txt"
fi

echo "== programs started, notifications and broadcasts of this run"
"$machine" transcript | tail -n +"$((transcript_lines + 1))" | grep -E 'ProcessStart|SHChangeNotify|Broadcast'
exit "$code"
