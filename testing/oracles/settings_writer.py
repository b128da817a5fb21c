#!/usr/bin/python3
"""Reference writer of the settings stream, from the layout tables alone.

Input (stdin): one JSON object per line, {"version": "4.15", "tree": {...}}; members the
tree leaves out take their defaults. Output: one line of lower-case hex per request.
Opaque inputs given as hex: event flags, client-key records, password envelopes.
Streams of older versions are written with the fields those versions carried.
"""
import json
import struct
import sys


def word(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def byte(v):
    return struct.pack(">B", v & 0xFF)


def boolean(v):
    return b"\x01" if v else b"\x00"


def string(b):
    return word(len(b)) + b


def wstring(t):
    units = t.encode("utf-16-le", "surrogatepass")
    return word(len(units)) + units


def utf8(t):
    return string(t.encode("utf-8"))


def ascii_(t):
    return string(t.encode("ascii"))


class V:
    def __init__(self, text):
        self.b = text.encode("latin-1")

    def ge(self, gate):
        return self.b >= gate.encode("latin-1")

    def lt(self, gate):
        return not self.ge(gate)


def merged(defaults, given):
    out = dict(defaults)
    out.update(given or {})
    return out


# ---- rule records ----
def ip_rule(r):
    return word(r.get("ip", 0)) + byte(r.get("sigBits", 0))


def dns_rule(r):
    return ascii_(r.get("dnsName", "")) + boolean(False)


def port_range(r, low):
    return word(r.get("portFrom", low)) + word(r.get("portTo", 65535))


def desc(r, v):
    return utf8(r.get("desc", "")) if v.ge("4.07") else b""


def accept_rules(h, v):
    out = word(len(h.get("ip", [])))
    for r in h.get("ip", []):
        out += ip_rule(r) + desc(r, v) + boolean(r.get("allowConnect", True))
    out += word(len(h.get("dns", [])))
    for r in h.get("dns", []):
        out += dns_rule(r) + desc(r, v) + boolean(r.get("allowConnect", True))
    return out


DEFAULT_ACCEPT = {"ip": [{"ip": 0, "sigBits": 0, "allowConnect": True}], "dns": []}


def connect_instr(r):
    return (boolean(r.get("allowConnect", True)) + ascii_(r.get("targetHost", "")) +
            word(r.get("targetPort", 0)) + utf8(r.get("proxyProfile", "Default")))


def connect_rules(c, v):
    out = word(len(c.get("ip", [])))
    for r in c.get("ip", []):
        out += ip_rule(r) + port_range(r, 1) + desc(r, v) + connect_instr(r)
    out += word(len(c.get("dns", [])))
    for r in c.get("dns", []):
        out += dns_rule(r) + port_range(r, 1) + desc(r, v) + connect_instr(r)
    return out


def listen_rules(rules, v):
    out = word(len(rules))
    for r in rules:
        out += (ip_rule(r) + port_range(r, 0) + desc(r, v) + boolean(r.get("allowListen", True)) +
                accept_rules(r.get("acceptRules", DEFAULT_ACCEPT), v))
    return out


def c2s_rules(rules, v):
    out = word(len(rules))
    for r in rules:
        out += (word(r.get("listenIntf", 0)) + word(r.get("listenPort", 999)) + ascii_(r.get("targetHost", "")) +
                word(r.get("targetPort", 999)) + utf8(r.get("proxyProfile", "")) + desc(r, v))
    return out


def s2c_rules(rules, v):
    out = word(len(rules))
    for r in rules:
        out += (word(r.get("listenIntf", 0)) + word(r.get("listenPort", 0)) + ascii_(r.get("targetHost", "")) +
                word(r.get("targetPort", 999)) + accept_rules(r.get("acceptRules", DEFAULT_ACCEPT), v) + desc(r, v))
    return out


def proxy_profiles(profiles):
    out = word(len(profiles))
    for p in profiles:
        out += (utf8(p.get("profileName", "")) + byte(p.get("proxyType", 0)) + utf8(p.get("proxyHost", "")) +
                word(p.get("proxyPort", 1080)) + boolean(p.get("resolveLocally", False)) +
                utf8(p.get("proxyUsername", "")) + string(bytes.fromhex(p.get("proxyPassword", ""))))
    return out


# ---- commands, shares, groups, accounts ----
COMMAND = {"useDefault": False, "command": "", "workDir": "", "execAsService": False, "noLoadProfile": False,
           "maxWaitTime": 0, "allowJobBreakaway": False}


def command(c, v, delegates):
    c = merged(dict(COMMAND, useDefault=delegates), c)
    out = b""
    if delegates and v.ge("3.95"):
        out += boolean(c["useDefault"])
    text = c["command"]
    if delegates and v.lt("3.95") and c["useDefault"]:
        text = "*"
    out += wstring(text)
    if v.ge("3.95"):
        out += wstring(c["workDir"])
    out += boolean(c["execAsService"])
    if v.ge("3.95"):
        out += boolean(c["noLoadProfile"])
    return out + word(c["maxWaitTime"]) + boolean(c["allowJobBreakaway"])


def share(s):
    return (wstring(s.get("localDrive", "")) + boolean(s.get("mustUseThisDrive", False)) +
            wstring(s.get("remoteDir", "")) + boolean(s.get("specifyCredentials", False)) +
            wstring(s.get("username", "")) + string(bytes.fromhex(s.get("password", ""))))


def keys(g):
    out = word(len(g.get("keys", [])))
    for k in g.get("keys", []):
        out += string(bytes.fromhex(k))
    return out


def shares(g):
    out = word(len(g.get("shares", [])))
    for s in g.get("shares", []):
        out += share(s)
    return out


GROUP = {"priority": 100, "groupType": 0, "winDomain": "", "winAccount": "", "group": "",
         "loginAllowed": True, "logonType": 1, "limitSessions": 1, "maxSessions": 2, "passwordAuth": 2,
         "publicKeyAuth": 2, "permitRemoteAdmin": True, "mapRemoteHomeDir": False, "mapRememberedShares": False,
         "allowSessionJobBreakaway": False, "permitTerminalShell": True, "terminalShell": "cmd.exe", "initDir": "",
         "permitExecRequests": True, "execReqPrefix": "cmd.exe /c ", "permitScp": True, "permitSftp": True,
         "sftpRootDir": "\\\\", "permitC2SForwarding": True, "permitS2CForwarding": True}
GROUP_CONNECT = {"ip": [{"ip": 0, "sigBits": 0, "portFrom": 1, "portTo": 65535, "allowConnect": True,
                         "proxyProfile": "Default"}], "dns": []}
GROUP_LISTEN = [{"ip": 0, "sigBits": 0, "portFrom": 0, "portTo": 65535, "allowListen": True}]


def blobs(g, v, connect_default, listen_default):
    out = b""
    if v.ge("3.26"):
        out += string(connect_rules(g.get("connectRules", connect_default), v))
        out += string(listen_rules(g.get("listenRules", listen_default), v))
    if v.ge("3.27"):
        out += string(c2s_rules(g.get("c2s", []), v)) + string(s2c_rules(g.get("s2c", []), v))
    return out


def group(g, v, windows):
    g = merged(dict(GROUP, logonType=1 if windows else 2, group="" if windows else "Virtual Users"), g)
    out = b""
    if windows and v.ge("3.95"):
        out += word(g["priority"]) + byte(g["groupType"]) + wstring(g["winDomain"]) + wstring(g["group"])
    elif windows and v.ge("3.27"):
        out += wstring(g["group"])
    elif not windows:
        out += wstring(g["group"])
        if v.ge("4.01"):
            out += wstring(g["winDomain"]) + wstring(g["winAccount"])
    if v.ge("3.27"):
        out += boolean(g["loginAllowed"])
    if v.ge("4.03"):
        out += byte(g["logonType"])
    if v.ge("4.15"):
        out += byte(g["limitSessions"]) + word(g["maxSessions"])
    if v.ge("3.95"):
        out += byte(g["passwordAuth"]) + byte(g["publicKeyAuth"]) + keys(g)
    out += boolean(g["permitRemoteAdmin"]) + boolean(g["mapRemoteHomeDir"])
    if v.ge("3.95"):
        out += boolean(g["mapRememberedShares"]) + shares(g)
    if v.ge("3.25"):
        out += command(g.get("onLogonCmd"), v, False) + command(g.get("onLogoffCmd"), v, False)
        out += boolean(g["allowSessionJobBreakaway"])
    out += boolean(g["permitTerminalShell"]) + wstring(g["terminalShell"]) + wstring(g["initDir"])
    out += boolean(g["permitExecRequests"])
    if v.ge("3.95"):
        out += wstring(g["execReqPrefix"]) + boolean(g["permitScp"])
    out += boolean(g["permitSftp"]) + wstring(g["sftpRootDir"])
    out += boolean(g["permitC2SForwarding"]) + boolean(g["permitS2CForwarding"])
    return out + blobs(g, v, GROUP_CONNECT, GROUP_LISTEN)


ACCOUNT = {"virtAccount": "", "virtPassword": "", "useDefaultWinAccount": True, "winDomain": "", "winAccount": "",
           "specifyGroup": False, "groupType": 0, "group": "", "loginAllowed": 0, "logonType": 0,
           "limitSessions": 0, "maxSessions": 2, "passwordAuth": 0, "publicKeyAuth": 0, "permitRemoteAdmin": 0,
           "mapRemoteHomeDir": 0, "mapRememberedShares": 0, "allowSessionJobBreakaway": 0, "permitTerminalShell": 0,
           "useDefaultTerminalShell": True, "terminalShell": "cmd.exe", "useDefaultInitDir": True, "initDir": "",
           "permitExecRequests": 0, "useDefaultExecReqPrefix": True, "execReqPrefix": "cmd.exe /c ",
           "permitScp": 0, "permitSftp": 0, "useDefaultSftpRootDir": True, "sftpRootDir": "\\\\",
           "permitC2SForwarding": 0, "permitS2CForwarding": 0,
           # old layouts only
           "oldName": None, "oldGroup": "", "oldAuth": 0, "oldLoginAllowed": True}


def account(a, v, windows):
    a = merged(ACCOUNT, a)
    out = b""
    if not windows:
        out += wstring(a["virtAccount"]) + string(bytes.fromhex(a["virtPassword"]))
        if v.ge("4.01"):
            out += boolean(a["useDefaultWinAccount"])
    if v.ge("3.95"):
        out += wstring(a["winDomain"]) + wstring(a["winAccount"])
        if windows:
            out += boolean(a["specifyGroup"]) + byte(a["groupType"])
        out += wstring(a["group"])
    else:
        name = a["oldName"] if a["oldName"] is not None else a["winAccount"]
        out += wstring(name)
        if v.ge("3.28"):
            out += wstring(a["oldGroup"])
    out += byte(a["loginAllowed"]) if v.ge("3.28") else boolean(a["oldLoginAllowed"])
    if v.ge("4.03"):
        out += byte(a["logonType"])
    if v.ge("4.15"):
        out += byte(a["limitSessions"]) + word(a["maxSessions"])
    if v.ge("3.95"):
        out += byte(a["passwordAuth"]) + byte(a["publicKeyAuth"])
    else:
        out += byte(a["oldAuth"])
    out += keys(a)
    out += byte(a["permitRemoteAdmin"]) + byte(a["mapRemoteHomeDir"])
    if v.ge("3.95"):
        out += byte(a["mapRememberedShares"]) + shares(a)
    if v.ge("3.25"):
        out += command(a.get("onLogonCmd"), v, True) + command(a.get("onLogoffCmd"), v, True)
        out += byte(a["allowSessionJobBreakaway"])
    out += byte(a["permitTerminalShell"])
    if v.ge("3.95"):
        out += boolean(a["useDefaultTerminalShell"])
    out += wstring(a["terminalShell"])
    if v.ge("3.95"):
        out += boolean(a["useDefaultInitDir"])
    out += wstring(a["initDir"]) + byte(a["permitExecRequests"])
    if v.ge("3.95"):
        out += boolean(a["useDefaultExecReqPrefix"]) + wstring(a["execReqPrefix"]) + byte(a["permitScp"])
    out += byte(a["permitSftp"])
    if v.ge("3.95"):
        out += boolean(a["useDefaultSftpRootDir"])
    out += wstring(a["sftpRootDir"])
    out += byte(a["permitC2SForwarding"]) + byte(a["permitS2CForwarding"])
    return out + blobs(a, v, {"ip": [], "dns": []}, [])


# ---- the whole stream ----
LOGGING = {"logToEventLog": True, "eventLogLevel": 1, "logToFile": True, "logFileLevel": 2, "logFileDir": "Logs",
           "logFileRestrictedAccess": True, "logFileRolloverBySize": False, "logFileRolloverMb": 4,
           "logFileRolloverByTime": False, "logFileRolloverBaseHr": 0, "logFileRolloverRepeatHr": 24,
           "logFileUnicode": False, "logFileCodePage": 0, "logFileWrapColumn": 79, "oldLogPath": "",
           "oldLevel": 2, "eventLogEventList": "01" * 260, "logFileEventList": "01" * 260}
SESSION = {"bannerFile": "", "loginTimeout": 60, "maxLoginAttempts": 3, "loginAttemptDelay": 3,
           "ipBlockWindowSecs": 300, "ipBlockThreshold": 20, "ipBlockLockoutSecs": 3600, "pwCacheAutoSave": 1,
           "clearPwFromCacheOnFailure": False, "kerberos5Auth": 2, "ntlmAuth": 2, "limitTotalSessions": 2,
           "maxTotalSessions": 60, "startReexchange": True, "keepAliveTimeout": 60, "sessionTimeout": 0,
           "tolerateFirstWindowFault": True, "maxSubsequentFaultBytes": 35000}
TREE = {"bindings": [[0, 22]], "acceptDelayMs": 200, "omitVersion": False, "maxBufWidth": 100,
        "maxBufHeight": 500, "refreshDelay": 50, "sftpPlugins": "", "kex": [True] * 5,
        "encr": [True] * 8 + [False], "mac": [True] * 4 + [False], "cmpr": [True, True], "domainOrder": [],
        "proxyProfiles": [{"profileName": "Default"}], "winGroups": [{}], "virtGroups": [{}], "winAccounts": [],
        "virtAccounts": [], "hosts": DEFAULT_ACCEPT, "everyoneName": "", "oldHosts": []}


def event_list(hexflags):
    return string(bytes.fromhex(hexflags))


def stream(version, t):
    v = V(version)
    t = merged(TREE, t)
    lg = merged(LOGGING, t.get("logging"))
    se = merged(SESSION, t.get("session"))
    out = string(b"Halvern " + version.encode("latin-1"))
    if v.ge("3.95"):
        out += word(len(t["bindings"]))
    for iface, port in (t["bindings"] if v.ge("3.95") else t["bindings"][:1]):
        out += word(iface) + word(port)
    if v.ge("3.30"):
        out += word(t["acceptDelayMs"]) + boolean(t["omitVersion"])
    if v.lt("3.12"):
        out += byte(lg["oldLevel"])
    else:
        out += boolean(lg["logToEventLog"]) + byte(lg["eventLogLevel"]) + event_list(lg["eventLogEventList"])
        out += boolean(lg["logToFile"]) + byte(lg["logFileLevel"]) + event_list(lg["logFileEventList"])
        if v.ge("3.95"):
            out += wstring(lg["logFileDir"])
            if v.ge("4.12"):
                out += boolean(lg["logFileRestrictedAccess"])
            out += (boolean(lg["logFileRolloverBySize"]) + word(lg["logFileRolloverMb"]) +
                    boolean(lg["logFileRolloverByTime"]) + byte(lg["logFileRolloverBaseHr"]) +
                    byte(lg["logFileRolloverRepeatHr"]))
        else:
            out += wstring(lg["oldLogPath"])
        out += boolean(lg["logFileUnicode"]) + word(lg["logFileCodePage"]) + word(lg["logFileWrapColumn"])
    if v.lt("3.09"):
        out += boolean(se["startReexchange"]) + word(12345)
    out += word(t["maxBufWidth"]) + word(t["maxBufHeight"]) + word(t["refreshDelay"])
    if v.ge("3.25"):
        out += wstring(t["sftpPlugins"])
    kex = t["kex"]
    if v.ge("3.30"):
        out += boolean(kex[0]) + boolean(kex[1])
    if v.ge("3.95"):
        out += boolean(kex[2]) + boolean(kex[3]) + boolean(kex[4])
    encr = t["encr"]
    out += boolean(encr[0]) + boolean(encr[1])
    if v.ge("3.07"):
        out += boolean(encr[2]) + boolean(encr[3])
    out += b"".join(boolean(x) for x in encr[4:])
    out += b"".join(boolean(x) for x in t["mac"]) + b"".join(boolean(x) for x in t["cmpr"])
    out += wstring(se["bannerFile"]) + word(se["loginTimeout"]) + word(se["maxLoginAttempts"])
    if v.ge("3.12"):
        out += word(se["loginAttemptDelay"])
    if v.ge("3.30"):
        out += word(se["ipBlockWindowSecs"]) + word(se["ipBlockThreshold"]) + word(se["ipBlockLockoutSecs"])
    if v.ge("3.95"):
        out += byte(se["pwCacheAutoSave"])
    if v.ge("3.31"):
        out += boolean(se["clearPwFromCacheOnFailure"])
    if v.ge("3.95"):
        out += byte(se["kerberos5Auth"]) + byte(se["ntlmAuth"])
    if v.ge("4.15"):
        out += byte(se["limitTotalSessions"]) + word(se["maxTotalSessions"])
    if v.ge("3.09"):
        out += boolean(se["startReexchange"]) + word(se["keepAliveTimeout"])
    if v.ge("3.12"):
        out += word(se["sessionTimeout"])
    if v.ge("3.26"):
        out += boolean(se["tolerateFirstWindowFault"]) + word(se["maxSubsequentFaultBytes"])
    if v.ge("4.03"):
        out += word(len(t["domainOrder"]))
        for prio, dom in t["domainOrder"]:
            out += word(prio) + wstring(dom)
    if v.ge("3.26"):
        out += string(proxy_profiles(t["proxyProfiles"]))
    groups = t["winGroups"]
    if v.ge("3.27"):
        out += word(len(groups))
    else:
        groups = groups[:1]
    for g in groups:
        out += group(g, v, True)
    if v.ge("3.27") and v.lt("3.95"):
        out += wstring(t["everyoneName"])
    if v.ge("3.95"):
        out += word(len(t["virtGroups"])) + b"".join(group(g, v, False) for g in t["virtGroups"])
    out += word(len(t["winAccounts"])) + b"".join(account(a, v, True) for a in t["winAccounts"])
    if v.ge("3.95"):
        out += word(len(t["virtAccounts"])) + b"".join(account(a, v, False) for a in t["virtAccounts"])
    if v.lt("3.27"):
        out += word(len(t["oldHosts"]))
        for r in t["oldHosts"]:
            out += word(r["ip"]) + word(r["sigBits"]) + boolean(r.get("allowConnect", True))
    else:
        out += string(accept_rules(t["hosts"], v))
    return out + bytes.fromhex(t.get("trailer", ""))


def main():
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        request = json.loads(line)
        sys.stdout.write(stream(request.get("version", "4.15"), request.get("tree", {})).hex() + "\n")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
