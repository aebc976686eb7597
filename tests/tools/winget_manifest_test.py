#!/usr/bin/python3
"""mavo-media winget, run as a publisher runs it, its manifests read back
with a YAML reader (PyYAML) and held against winget's own description of
the format, written out here from these pages (not from our code):

  https://github.com/microsoft/winget-pkgs/blob/master/doc/manifest/schema/1.10.0/README.md
    (a multi-file manifest: version, default locale and installer files,
    named PUBLISHER.PACKAGE.yaml, .installer.yaml, .locale.LOCALE.yaml)
  https://github.com/microsoft/winget-pkgs/blob/master/doc/manifest/schema/1.10.0/installer.md
  https://github.com/microsoft/winget-cli/blob/master/schemas/JSON/manifests/v1.10.0/manifest.version.1.10.0.json
  https://github.com/microsoft/winget-cli/blob/master/schemas/JSON/manifests/v1.10.0/manifest.defaultLocale.1.10.0.json
  https://github.com/microsoft/winget-cli/blob/master/schemas/JSON/manifests/v1.10.0/manifest.installer.1.10.0.json
    (the fields, their types, patterns, lengths and enumerations)
  https://github.com/microsoft/winget-cli/blob/master/src/AppInstallerCLICore/Workflows/ShellExecuteInstallerHandler.cpp
    (the order winget puts the switches in: the mode, Log, Custom, then
    InstallLocation, and how it fills <LOGPATH> and <INSTALLPATH>)

The SHA-256 is held against sha256sum, the return codes against the
project's exit-code table (installer/exit_codes.h), the product's texts
against the product file itself (tomllib), and the switches by running the
installer in mavo-sim with the command line winget makes of them, its own
log then naming the entry that AppsAndFeaturesEntries and ProductCode name.

usage: winget_manifest_test.py SOURCE MAVO-MEDIA MAVO-SIM SETUP.EXE WORK
Exit 77 (skipped) when SETUP.EXE is not built.
"""
import os
import re
import shutil
import subprocess
import sys
import tomllib

import yaml

SRC, MEDIA_TOOL, SIM, SETUP, WORK = sys.argv[1:6]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


# --- The format, as its documentation gives it.

ID = r'^[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}){1,7}$'
VERSION = r'^[^\\/:\*\?"<>\|\x01-\x1f]+$'
LOCALE = r'^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$'
MANIFEST_VERSION = r'^(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])' \
                   r'(\.(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])){2}$'
URL = r'^([Hh][Tt][Tt][Pp][Ss]?)://.+$'
SHA256 = r'^[A-Fa-f0-9]{64}$'


def text(pattern=None, min_len=None, max_len=None):
    return {'type': str, 'pattern': pattern, 'min': min_len, 'max': max_len}


COMMON = {
    'PackageIdentifier': dict(text(ID, None, 128), required=True),
    'PackageVersion': dict(text(VERSION, None, 128), required=True),
    'ManifestVersion': dict(text(MANIFEST_VERSION), required=True),
}
VERSION_FIELDS = dict(COMMON, **{
    'DefaultLocale': dict(text(LOCALE, None, 20), required=True),
    'ManifestType': {'const': 'version', 'required': True},
})
LOCALE_FIELDS = dict(COMMON, **{
    'PackageLocale': dict(text(LOCALE, None, 20), required=True),
    'Publisher': dict(text(None, 2, 256), required=True),
    'PublisherUrl': text(URL, None, 2048), 'PublisherSupportUrl': text(URL, None, 2048),
    'PrivacyUrl': text(URL, None, 2048), 'Author': text(None, 2, 256),
    'PackageName': dict(text(None, 2, 256), required=True),
    'PackageUrl': text(URL, None, 2048),
    'License': dict(text(None, 3, 512), required=True),
    'LicenseUrl': text(URL, None, 2048), 'Copyright': text(None, 3, 512), 'CopyrightUrl': text(URL, None, 2048),
    'ShortDescription': dict(text(None, 3, 256), required=True),
    'Description': text(None, 3, 10000), 'Moniker': text(None, 1, 40),
    'Tags': {'type': list}, 'Agreements': {'type': list}, 'ReleaseNotes': text(None, 1, 10000),
    'ReleaseNotesUrl': text(URL, None, 2048), 'PurchaseUrl': text(URL, None, 2048),
    'InstallationNotes': text(None, 1, 10000), 'Documentations': {'type': list}, 'Icons': {'type': list},
    'ManifestType': {'const': 'defaultLocale', 'required': True},
})
INSTALLER_TYPES = {'msix', 'msi', 'appx', 'exe', 'zip', 'inno', 'nullsoft', 'wix', 'burn', 'pwa', 'portable',
                   'advancedInstaller'}
RESPONSES = {'packageInUse', 'packageInUseByApplication', 'installInProgress', 'fileInUse', 'missingDependency',
             'diskFull', 'insufficientMemory', 'invalidParameter', 'noNetwork', 'contactSupport',
             'rebootRequiredToFinish', 'rebootRequiredForInstall', 'rebootInitiated', 'cancelledByUser',
             'alreadyInstalled', 'downgrade', 'blockedByPolicy', 'systemNotSupported', 'custom'}
SWITCHES = {k: text(None, 1, 2048 if k == 'Custom' else 512)
            for k in ('Silent', 'SilentWithProgress', 'Interactive', 'InstallLocation', 'Log', 'Upgrade', 'Custom',
                      'Repair')}
ARP_ENTRY = {'DisplayName': text(None, 1, 256), 'Publisher': text(None, 1, 256), 'DisplayVersion': text(None, 1, 128),
             'ProductCode': text(None, 1, 255), 'UpgradeCode': text(None, 1, 255),
             'InstallerType': {'enum': INSTALLER_TYPES}}
# Fields an installer may have at the root or in each installer.
INSTALLER_COMMON = {
    'InstallerLocale': text(LOCALE, None, 20), 'Platform': {'type': list}, 'MinimumOSVersion': text(),
    'InstallerType': {'enum': INSTALLER_TYPES}, 'NestedInstallerType': {'type': str},
    'NestedInstallerFiles': {'type': list}, 'Scope': {'enum': {'user', 'machine'}},
    'InstallModes': {'list': {'interactive', 'silent', 'silentWithProgress'}, 'max_items': 3, 'unique': True},
    'InstallerSwitches': {'object': SWITCHES},
    'InstallerSuccessCodes': {'codes': True, 'max_items': 16, 'unique': True},
    'ExpectedReturnCodes': {'expected': True, 'max_items': 128},
    'UpgradeBehavior': {'enum': {'install', 'uninstallPrevious', 'deny'}},
    'Commands': {'type': list}, 'Protocols': {'type': list}, 'FileExtensions': {'type': list},
    'Dependencies': {'type': dict}, 'PackageFamilyName': {'type': str}, 'ProductCode': text(None, 1, 255),
    'Capabilities': {'type': list}, 'RestrictedCapabilities': {'type': list}, 'Markets': {'type': dict},
    'InstallerAbortsTerminal': {'type': bool}, 'ReleaseDate': {'type': str},
    'InstallLocationRequired': {'type': bool}, 'RequireExplicitUpgrade': {'type': bool},
    'DisplayInstallWarnings': {'type': bool},
    'UnsupportedOSArchitectures': {'type': list}, 'UnsupportedArguments': {'type': list},
    'AppsAndFeaturesEntries': {'entries': ARP_ENTRY, 'max_items': 128},
    'ElevationRequirement': {'enum': {'elevationRequired', 'elevationProhibited', 'elevatesSelf'}},
    'InstallationMetadata': {'type': dict}, 'DownloadCommandProhibited': {'type': bool},
    'RepairBehavior': {'enum': {'modify', 'uninstaller', 'installer'}}, 'ArchiveBinariesDependOnPath': {'type': bool},
}
ONE_INSTALLER = dict(INSTALLER_COMMON, **{
    'Architecture': {'enum': {'x86', 'x64', 'arm', 'arm64', 'neutral'}, 'required': True},
    'InstallerUrl': dict(text(URL, None, 2048), required=True),
    'InstallerSha256': dict(text(SHA256), required=True),
    'SignatureSha256': text(SHA256),
})
INSTALLER_FIELDS = dict(COMMON, **INSTALLER_COMMON, **{
    'Channel': text(None, 1, 16),
    'Installers': {'installers': ONE_INSTALLER, 'required': True},
    'ManifestType': {'const': 'installer', 'required': True},
})


def code_ok(c):
    return type(c) is int and c != 0 and -2147483648 <= c <= 4294967295


def check_fields(doc, fields, where):
    if not check(isinstance(doc, dict), f'{where}: not a mapping'):
        return
    for key in doc:
        check(key in fields, f'{where}: {key} is not a field of the format')
    for key, rule in fields.items():
        if key not in doc:
            check(not rule.get('required'), f'{where}: the required {key} is missing')
            continue
        v, at = doc[key], f'{where}.{key}'
        if 'const' in rule:
            check(v == rule['const'], f'{at}: {v!r}, not {rule["const"]!r}')
        if rule.get('type') is not None and not check(type(v) is rule['type'], f'{at}: {v!r} is not a {rule["type"].__name__}'):
            continue
        if rule.get('pattern'):
            check(re.match(rule['pattern'], v) is not None, f'{at}: {v!r} does not match {rule["pattern"]}')
        if rule.get('min') is not None:
            check(len(v) >= rule['min'], f'{at}: shorter than {rule["min"]}')
        if rule.get('max') is not None:
            check(len(v) <= rule['max'], f'{at}: longer than {rule["max"]}')
        if 'enum' in rule:
            check(type(v) is str and v in rule['enum'], f'{at}: {v!r} is not one of the enumeration')
        if 'list' in rule:
            check(type(v) is list and all(type(x) is str and x in rule['list'] for x in v), f'{at}: {v!r}')
        if 'max_items' in rule:
            check(type(v) is list and len(v) <= rule['max_items'], f'{at}: too many items')
        if rule.get('unique'):
            check(type(v) is list and len(set(map(str, v))) == len(v), f'{at}: items repeat')
        if 'object' in rule:
            check_fields(v, rule['object'], at)
        if rule.get('codes'):
            check(type(v) is list and all(code_ok(c) for c in v), f'{at}: {v!r}')
        if rule.get('expected'):
            for i, e in enumerate(v if type(v) is list else [None]):
                check(isinstance(e, dict) and set(e) <= {'InstallerReturnCode', 'ReturnResponse', 'ReturnResponseUrl'}
                      and code_ok(e.get('InstallerReturnCode')) and e.get('ReturnResponse') in RESPONSES,
                      f'{at}[{i}]: {e!r}')
        if 'entries' in rule:
            for i, e in enumerate(v if type(v) is list else [None]):
                check_fields(e, rule['entries'], f'{at}[{i}]')
        if 'installers' in rule:
            check(type(v) is list and 1 <= len(v) <= 1024, f'{at}: not 1 to 1024 installers')
            for i, e in enumerate(v if type(v) is list else []):
                check_fields(e, rule['installers'], f'{at}[{i}]')


# --- Running the tool.

def run(*args, env=None):
    p = subprocess.run([MEDIA_TOOL, *args], capture_output=True, env=env)
    return p.returncode, p.stdout.decode('utf-8', 'replace') + p.stderr.decode('utf-8', 'replace')


def make_media(name, product=None):
    payload = os.path.join(WORK, 'payload')
    if not os.path.isdir(payload):
        os.makedirs(payload)
        for f, body in (('mavo.exe', b'MZ demo'), ('mavo.ico', b'icon'), ('lesson.dat', b'lesson ' * 3000)):
            with open(os.path.join(payload, f), 'wb') as out:
                out.write(body)
    media = os.path.join(WORK, name)
    args = ['--payload', payload, '--out', media, '--setup', SETUP]
    if product:
        args += ['--product', product]
    code, out = run(*args)
    assert code == 0, out
    return media


def exit_codes():
    table = {}
    with open(os.path.join(SRC, 'installer/exit_codes.h')) as f:
        for m in re.finditer(r'constexpr int (\w+) = (\d+);', f.read()):
            table[m.group(1)] = int(m.group(2))
    return table


def sha256sum(path):
    return subprocess.run(['sha256sum', path], capture_output=True, text=True, check=True).stdout.split()[0]


def read_manifests(out, ident, locale):
    docs = {}
    for kind, name in (('version', f'{ident}.yaml'), ('installer', f'{ident}.installer.yaml'),
                       ('defaultLocale', f'{ident}.locale.{locale}.yaml')):
        path = os.path.join(out, name)
        if not check(os.path.isfile(path), f'{name} is not written'):
            continue
        raw = open(path, 'rb').read()
        check(not raw.startswith(b'\xef\xbb\xbf'), f'{name} starts with a BOM')
        raw.decode('utf-8')  # UTF-8 throughout, or this raises
        docs[kind] = yaml.safe_load(raw)
    check(sorted(os.listdir(out)) == sorted([f'{ident}.yaml', f'{ident}.installer.yaml', f'{ident}.locale.{locale}.yaml']),
          f'{out} holds {sorted(os.listdir(out))}')
    return docs


def check_manifests(docs, ident, product, setup, url, locale):
    check_fields(docs.get('version'), VERSION_FIELDS, 'version')
    check_fields(docs.get('defaultLocale'), LOCALE_FIELDS, 'defaultLocale')
    check_fields(docs.get('installer'), INSTALLER_FIELDS, 'installer')
    p = product['product']
    for kind, doc in docs.items():
        check(doc.get('PackageIdentifier') == ident, f'{kind}: PackageIdentifier {doc.get("PackageIdentifier")!r}')
        check(doc.get('PackageVersion') == p['version'], f'{kind}: PackageVersion {doc.get("PackageVersion")!r}')
        check(doc.get('ManifestVersion') == '1.10.0', f'{kind}: ManifestVersion {doc.get("ManifestVersion")!r}')
    check(docs['version'].get('DefaultLocale') == locale, 'version: DefaultLocale')
    loc = docs['defaultLocale']
    expect = {'PackageLocale': locale, 'PackageName': p['name'], 'Publisher': p['publisher'],
              'License': p['licence_name'], 'ShortDescription': p['description'], 'Copyright': p['copyright']}
    if 'moniker' in p:
        expect['Moniker'] = p['moniker']
    for key, value in expect.items():
        check(loc.get(key) == value, f'defaultLocale: {key} {loc.get(key)!r}, the product file says {value!r}')

    inst = docs['installer']
    codes = exit_codes()
    check(inst.get('InstallerType') == 'exe', 'installer: InstallerType')
    check(inst.get('UpgradeBehavior') == 'install', 'installer: UpgradeBehavior')
    check(inst.get('InstallerSuccessCodes') == [codes['ExitRestartNeeded']], 'installer: InstallerSuccessCodes')
    # What each documented response means, and the table's code for it.
    meaning = {'cancelledByUser': 'ExitCancelled', 'installInProgress': 'ExitAnotherRunning',
               'downgrade': 'ExitDowngrade'}
    got = {e.get('ReturnResponse'): e.get('InstallerReturnCode') for e in inst.get('ExpectedReturnCodes') or []}
    check(got == {r: codes[c] for r, c in meaning.items()}, f'installer: ExpectedReturnCodes {got!r}')
    key = p.get('id', p['name'])
    check(inst.get('ProductCode') == key, f'installer: ProductCode {inst.get("ProductCode")!r}, the key is {key!r}')
    check(inst.get('AppsAndFeaturesEntries') == [{'DisplayName': p['name'], 'Publisher': p['publisher'],
                                                 'DisplayVersion': p['version'], 'ProductCode': key}],
          f'installer: AppsAndFeaturesEntries {inst.get("AppsAndFeaturesEntries")!r}')
    installers = inst.get('Installers') or []
    check(sorted(i.get('Scope') for i in installers) == ['machine', 'user'], 'installer: one installer a scope')
    digest = sha256sum(setup).upper()
    for i in installers:
        at = f'installer[{i.get("Scope")}]'
        check(i.get('Architecture') == 'x86', f'{at}: Architecture')
        check(i.get('InstallerUrl') == url, f'{at}: InstallerUrl {i.get("InstallerUrl")!r}')
        check(i.get('InstallerSha256') == digest, f'{at}: InstallerSha256 {i.get("InstallerSha256")}, sha256sum {digest}')
        sw = i.get('InstallerSwitches') or {}
        check(sw.get('Silent') == '/S' and sw.get('SilentWithProgress') == '/S', f'{at}: the silent switches')
        check('<INSTALLPATH>' in sw.get('InstallLocation', '') and '<LOGPATH>' in sw.get('Log', ''), f'{at}: tokens')
        scope = {'user': '/CURRENTUSER', 'machine': '/ALLUSERS'}[i.get('Scope')]
        check(sw.get('Custom') == scope, f'{at}: Custom {sw.get("Custom")!r}')
    return installers


def winget_command_line(switches, log, folder):
    # As winget makes it: the mode, Log, Custom, InstallLocation last.
    line = ' '.join([switches['Silent'], switches['Log'], switches['Custom'], switches['InstallLocation']])
    return line.replace('<LOGPATH>', log).replace('<INSTALLPATH>', folder)


def install_as_winget(media, installer, product, name):
    drive = os.path.join(WORK, name + '-C')
    shutil.rmtree(drive, ignore_errors=True)
    for d in ('Users/An Nguyen/Desktop', 'Users/An Nguyen/AppData/Local',
              'Users/An Nguyen/AppData/Roaming/Microsoft/Windows/Start Menu/Programs', 'Users/Public/Desktop',
              'ProgramData/Microsoft/Windows/Start Menu/Programs', 'Program Files (x86)'):
        os.makedirs(os.path.join(drive, d))
    # A log in a profile whose name has a space, as winget's own lies.
    log = 'C:\\Users\\An Nguyen\\AppData\\Local\\winget log.txt'
    folder = 'C:\\Trường học\\Học Toán'
    line = winget_command_line(installer['InstallerSwitches'], log, folder)
    machine = installer['Scope'] == 'machine'
    p = subprocess.run([SIM, '--cwd', media, '--drive', 'C=' + drive, '--shots', os.path.join(WORK, name + '-shots'),
                        '--quiet', '--env', 'USERPROFILE=C:\\Users\\An Nguyen', '--args', line] +
                       (['--as', 'admin'] if machine else []), capture_output=True)
    events = p.stdout.decode('utf-8', 'replace')
    check(events == 'exit 0\n', f'{name}: {line!r} ends {events!r}: {p.stderr.decode("utf-8", "replace")[-800:]}')
    check(os.path.isfile(os.path.join(drive, 'Trường học/Học Toán/mavo.exe')), f'{name}: not installed into {folder}')
    log_path = os.path.join(drive, 'Users/An Nguyen/AppData/Local/winget log.txt')
    if not check(os.path.isfile(log_path), f'{name}: no log at {log}'):
        return
    text = open(log_path, encoding='utf-8', newline='').read()
    p = product['product']
    key = p.get('id', p['name'])
    hive = 'HKLM' if machine else 'HKCU'
    check(f'entry: {hive}\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{key}\r\n' in text,
          f'{name}: the log names another entry than ProductCode {key}:\n{text}')
    check(f'product: {p["name"]} {p["version"]} (key {key})' in text, f'{name}: the log names another product:\n{text}')


def demo():
    product_file = os.path.join(SRC, 'demo-product/product.toml')
    product = tomllib.load(open(product_file, 'rb'))
    media = make_media('demo-media', product_file)
    setup = os.path.join(media, 'Setup.exe')
    out = os.path.join(WORK, 'demo-out')
    url = 'https://example.org/mavo/1.0.0.0/Setup.exe'
    code, text = run('winget', setup, '--url', url, '--id', 'MAVO.MAVO', '--out', out)
    if not check(code == 0, f'demo: exit {code}: {text}'):
        return
    locale = product['product'].get('locale', 'en-US')
    docs = read_manifests(out, 'MAVO.MAVO', locale)
    for installer in check_manifests(docs, 'MAVO.MAVO', product, setup, url, locale):
        install_as_winget(media, installer, product, 'demo-' + installer['Scope'])
    # The same Setup.exe gives the same manifests.
    again = os.path.join(WORK, 'demo-again')
    run('winget', setup, '--url', url, '--id', 'MAVO.MAVO', '--out', again)
    for f in os.listdir(out):
        check(open(os.path.join(out, f), 'rb').read() == open(os.path.join(again, f), 'rb').read(), f'{f} differs')


HOSTILE = {
    # Each would be markup, another type or a comment if written plain.
    'name': 'Học: Toán #1 - "lớp" \\ \'một\' & *x !y %z @v',
    'publisher': '- Nhà xuất bản: Giáo dục #1',
    'copyright': "'©' 2027: [Giáo dục] {#}",
    'licence_name': 'yes',
    'description': 'null: ~ [a] {b} # c > d | e, ? f',
    'version': '2.10',
}


def hostile():
    src = open(os.path.join(SRC, 'demo-product/product.toml'), encoding='utf-8').read()
    for key, value in HOSTILE.items():
        quoted = '"' + value.replace('\\', '\\\\').replace('"', '\\"') + '"'
        src, n = re.subn(rf'(?m)^{key} = .*$', lambda _: f'{key} = {quoted}', src, count=1)
        assert n == 1, key
    src = src.replace('id = "MAVO"', 'id = "HocToan.Lop1"').replace('locale = "en-US"', 'locale = "vi-VN"')
    src = re.sub(r'(?m)^moniker = .*\n', '', src)
    src = src.replace('"../assets/app.ico"', '"' + os.path.join(SRC, 'assets/app.ico') + '"')
    path = os.path.join(WORK, 'hostile.toml')
    open(path, 'w', encoding='utf-8').write(src)
    product = tomllib.load(open(path, 'rb'))
    check(product['product']['name'] == HOSTILE['name'], 'the hostile product file does not hold the name')
    media = make_media('hostile-media', path)
    setup = os.path.join(media, 'Setup.exe')
    out = os.path.join(WORK, 'hostile-out')
    ident = 'GiáoDục.HọcToán'
    url = 'https://example.org/h%E1%BB%8Dc/Setup.exe?v=2.10#x'
    code, text = run('winget', setup, '--url', url, '--id', ident, '--out', out)
    if not check(code == 0, f'hostile: exit {code}: {text}'):
        return
    docs = read_manifests(out, ident, 'vi-VN')
    check_manifests(docs, ident, product, setup, url, 'vi-VN')
    check('Moniker' not in docs['defaultLocale'], 'hostile: a Moniker without product.moniker')


def refusals():
    media = os.path.join(WORK, 'demo-media')
    setup = os.path.join(media, 'Setup.exe')
    bad_urls = [
        'http://example.org/Setup.exe', 'ftp://example.org/Setup.exe', 'https://', 'https:///Setup.exe',
        'example.org/Setup.exe', 'https://example.org/Set up.exe', 'https://user:secret@example.org/Setup.exe',
        'https://example.org/học.exe', 'https://example.org/%zz', 'https://example.org/a\nb', 'https://example.org/<a>',
        'https://example.org:80x/Setup.exe', 'https://example.org/' + 'a' * 2040, '',
    ]
    bad_ids = [
        'MAVO', '.MAVO', 'MAVO.', 'MAVO..Demo', 'MAVO Demo.X', 'MAVO/Demo.X', 'MAVO\\Demo.X', 'MAVO:Demo.X',
        'MAVO.De*mo', 'MAVO.De?mo', 'MAVO.De"mo', 'MAVO.De<mo', 'MAVO.De|mo', 'MAVO.De\tmo', 'MAVO.' + 'x' * 33,
        '.'.join(['a'] * 9), '.'.join(['x' * 32] * 4) + '.y', 'MAVO.Demo\u202e', 'MAVO.\u00a0Demo', '',
    ]
    for i, url in enumerate(bad_urls):
        out = os.path.join(WORK, f'bad-url-{i}')
        code, text = run('winget', setup, '--url', url, '--id', 'MAVO.MAVO', '--out', out)
        check(code == 2 and '--url' in text, f'--url {url!r}: exit {code}: {text}')
        check(not os.path.exists(out), f'--url {url!r}: {out} was made')
    for i, ident in enumerate(bad_ids):
        # Refused by the pattern or its 128 letters; U+202E we refuse besides.
        check(re.match(ID, ident) is None or len(ident) > 128 or '\u202e' in ident, f'{ident!r} is a good id after all')
        out = os.path.join(WORK, f'bad-id-{i}')
        code, text = run('winget', setup, '--url', 'https://example.org/Setup.exe', '--id', ident, '--out', out)
        check(code == 2 and '--id' in text, f'--id {ident!r}: exit {code}: {text}')
        check(not os.path.exists(out), f'--id {ident!r}: {out} was made')
    for ident in ('A.B', '.'.join(['x' * 32] * 2), '.'.join(['a'] * 8), 'Trần-Quốc_Bảo.Học+Toán(1)'):
        out = os.path.join(WORK, 'good-id')
        shutil.rmtree(out, ignore_errors=True)
        code, text = run('winget', setup, '--url', 'HTTPS://Example.org:8443/a?b=c&d=%41', '--id', ident, '--out', out)
        check(code == 0, f'--id {ident!r}: exit {code}: {text}')

    # A Setup.exe whose product does not give what winget needs: the
    # build's own (no product file), and one made before the keys existed.
    plain = make_media('plain-media')
    old = os.path.join(WORK, 'old.toml')
    src = open(os.path.join(SRC, 'demo-product/product.toml'), encoding='utf-8').read()
    src = re.sub(r'(?m)^(licence_name|description) = .*\n', '', src)
    open(old, 'w', encoding='utf-8').write(src.replace('"../assets/app.ico"', '"' + os.path.join(SRC, 'assets/app.ico') + '"'))
    for name, folder in (('plain', plain), ('old', make_media('old-media', old))):
        out = os.path.join(WORK, name + '-out')
        code, text = run('winget', os.path.join(folder, 'Setup.exe'), '--url', 'https://example.org/S.exe', '--id',
                         'MAVO.MAVO', '--out', out)
        check(code == 1 and 'product.licence_name' in text and 'product.description' in text,
              f'{name}: exit {code}: {text}')
        check(not os.path.exists(out), f'{name}: {out} was made')
    # A file larger than the part read as the program (the media a single
    # file carries after its sections): the digest is still of every byte.
    big = os.path.join(WORK, 'big-Setup.exe')
    with open(big, 'wb') as f:
        f.write(open(setup, 'rb').read())
        f.write(os.urandom(70 << 20))
    out = os.path.join(WORK, 'big-out')
    code, text = run('winget', big, '--url', 'https://example.org/S.exe', '--id', 'MAVO.MAVO', '--out', out)
    if check(code == 0, f'big: exit {code}: {text}'):
        digest = yaml.safe_load(open(os.path.join(out, 'MAVO.MAVO.installer.yaml'), 'rb'))['Installers'][0]['InstallerSha256']
        check(digest == sha256sum(big).upper(), f'big: InstallerSha256 {digest}')
    os.unlink(big)

    # A link where a manifest goes is replaced, never written through; a
    # file where the folder goes is a clear refusal.
    out = os.path.join(WORK, 'linked-out')
    os.makedirs(out)
    outside = os.path.join(WORK, 'outside.txt')
    open(outside, 'w').write('keep')
    os.symlink(outside, os.path.join(out, 'MAVO.MAVO.yaml'))
    code, text = run('winget', setup, '--url', 'https://example.org/S.exe', '--id', 'MAVO.MAVO', '--out', out)
    check(code == 0 and open(outside).read() == 'keep' and not os.path.islink(os.path.join(out, 'MAVO.MAVO.yaml')),
          f'a link in DIR: exit {code}: {text}')
    code, text = run('winget', setup, '--url', 'https://example.org/S.exe', '--id', 'MAVO.MAVO', '--out', outside)
    check(code == 1 and 'not a folder' in text and open(outside).read() == 'keep', f'DIR a file: exit {code}: {text}')
    # Not a program of ours.
    notes = os.path.join(WORK, 'notes.exe')
    open(notes, 'w').write('not a program')
    code, text = run('winget', notes, '--url', 'https://example.org/S.exe', '--id', 'MAVO.MAVO', '--out',
                     os.path.join(WORK, 'notes-out'))
    check(code == 1 and not os.path.exists(os.path.join(WORK, 'notes-out')), f'notes.exe: exit {code}: {text}')


def main():
    if not os.path.isfile(SETUP):
        print(f'skipped: {SETUP} is not built (the win32 preset)')
        return 77
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    demo()
    hostile()
    refusals()
    for f in failures:
        print('FAIL:', f)
    if not failures:
        shutil.rmtree(WORK, ignore_errors=True)
        print('winget manifests: all checks passed')
    return 1 if failures else 0


sys.exit(main())
