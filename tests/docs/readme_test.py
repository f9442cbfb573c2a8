#!/usr/bin/env python3
"""Runs the command blocks of README.md and docs/*.md and checks the paths they name.

    readme_test.py <source folder>

A fenced block tagged `sh` is run with bash in a stand-in of the checkout (a
link to each of its top entries), each in a scratch home of its own (HOME, the XDG folders, the keyfile GSettings
backend, no session bus or display), seeded with what a home of Larkmoor
holds; what it must have done is checked afterwards. A block tagged
`sh keyring` runs in a private D-Bus session with a throwaway keyring holding
an entry of Larkmoor's, which it must remove. A block tagged `sh no-test`
(the two long commands, and those that need the running program) is only
parsed, and each program it starts must exist: a make target in the
Makefile, a command on PATH, or a path the build makes.

Every path the pages name in backquotes or link to must exist in the tree,
except the ones under a build folder, a home folder or the system's, and
names with placeholders. Prints one line per failure and exits 1 on any.
"""

import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(sys.argv[1]).resolve() if len(sys.argv) == 2 else None
PAGES = ['README.md', 'docs/building.md', 'docs/architecture.md', 'docs/testing.md', 'docs/benchmarks.md']
KEYRING = 'tests/common/settings/keychain/with_keyring.sh'
# The folders and files a home of Larkmoor holds; the removal block must
# leave none of them.
HOME_ENTRIES = ['.local/share/Larkmoor', '.cache/Larkmoor', '.local/state/larkmoor',
                '.config/autostart/larkmoor.desktop']
SETTINGS = '.local/share/Larkmoor/shared_preferences.json'
SOURCE_SUFFIXES = ('.h', '.cpp', '.sh', '.py', '.cmake', '.md', '.in', '.desktop', '.svg', '.png')

failures = []


def fail(where, text):
    failures.append(f'{where}: {text}')


def blocks(page):
    """(first line, tag words, text) of each fenced block of the page."""
    lines = (SOURCE / page).read_text(encoding='utf-8').split('\n')
    found, index = [], 0
    while index < len(lines):
        opening = re.match(r'^(\s*)```(\S*)(.*)$', lines[index])
        if not opening:
            index += 1
            continue
        indent, language, rest = opening.group(1), opening.group(2), opening.group(3).split()
        body, start = [], index + 1
        index += 1
        while index < len(lines) and lines[index].strip() != '```':
            body.append(lines[index][len(indent):] if lines[index].startswith(indent) else lines[index])
            index += 1
        index += 1
        found.append((start, [language] + rest, '\n'.join(body) + '\n'))
    return found


def scratch_environment(home):
    env = {key: value for key, value in os.environ.items()
           if key not in ('DBUS_SESSION_BUS_ADDRESS', 'DISPLAY', 'WAYLAND_DISPLAY', 'XDG_RUNTIME_DIR')}
    env.update(HOME=str(home), XDG_DATA_HOME=str(home / '.local/share'), XDG_CONFIG_HOME=str(home / '.config'),
               XDG_CACHE_HOME=str(home / '.cache'), XDG_STATE_HOME=str(home / '.local/state'),
               GSETTINGS_BACKEND='keyfile')
    return env


def seed(home, env):
    """What a home holds after Larkmoor ran in it with the system proxy on."""
    for entry in HOME_ENTRIES:
        path = home / entry
        if entry.endswith('.desktop'):
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text('[Desktop Entry]\nType=Application\nExec=/bin/true\n')
        else:
            path.mkdir(parents=True, exist_ok=True)
    # The settings document as the program writes it: the settings as JSON
    # text under "config", beside the store's version.
    (home / SETTINGS).write_text(json.dumps({'config': json.dumps({'appSettingProps': {}}), 'version': 1}))
    if shutil.which('gsettings'):
        subprocess.run(['gsettings', 'set', 'org.gnome.system.proxy', 'mode', 'manual'], env=env, check=False)


def check_results(where, text, home, env, checkout):
    """What the block, by what it says it does, has left in the home."""
    if 'gsettings set org.gnome.system.proxy mode none' in text:
        mode = subprocess.run(['gsettings', 'get', 'org.gnome.system.proxy', 'mode'], env=env,
                              capture_output=True, text=True).stdout.strip()
        if mode != "'none'":
            fail(where, f'the desktop proxy mode is {mode}, not none')
    if 'larkmoor.desktop >' in text:
        entry = home / '.local/share/applications/larkmoor.desktop'
        if not entry.is_file():
            fail(where, 'no desktop entry in ~/.local/share/applications')
        else:
            keys = dict(line.split('=', 1) for line in entry.read_text().splitlines() if '=' in line)
            if keys.get('Exec') != f'{checkout}/build/install/bin/larkmoor %u':
                fail(where, f'the entry starts {keys.get("Exec")!r}, not the installed program')
            if not pathlib.Path(keys.get('Icon', '')).is_file():
                fail(where, f'the entry\'s icon {keys.get("Icon")!r} is no file')
            if 'x-scheme-handler/clash' not in keys.get('MimeType', ''):
                fail(where, 'the entry names no clash:// links')
    if 'rm -rf' in text:
        for entry in HOME_ENTRIES:
            if (home / entry).exists():
                fail(where, f'~/{entry} is still there')
    if 'shared_preferences.json' in text and 'python3' in text:
        store = json.loads((home / SETTINGS).read_text())
        config = json.loads(store['config'])
        if not config.get('lookupEndpoints', {}).get('accountPortal', {}).get('apiBase'):
            fail(where, 'the settings document holds no account portal address')
        if config.get('appSettingProps') != {} or store.get('version') != 1:
            fail(where, 'the edit lost what the settings document held')


def checkout_in(scratch):
    """A folder that stands for the checkout: a link to each top entry of the
    source, so that what a block writes beside them stays in the scratch."""
    checkout = scratch / 'checkout'
    checkout.mkdir()
    for entry in SOURCE.iterdir():
        (checkout / entry.name).symlink_to(entry)
    return checkout


def run_block(where, text):
    with tempfile.TemporaryDirectory(prefix='readme-test-') as scratch:
        home = pathlib.Path(scratch) / 'home'
        home.mkdir()
        env = scratch_environment(home)
        seed(home, env)
        checkout = checkout_in(pathlib.Path(scratch))
        done = subprocess.run(['bash', '-e', '-o', 'pipefail', '-c', text], cwd=checkout, env=env,
                              capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            fail(where, f'exited with {done.returncode}: {done.stderr.strip() or done.stdout.strip()}')
            return
        stray = sorted(entry.name for entry in checkout.iterdir() if not entry.is_symlink())
        if stray:
            fail(where, f'wrote {", ".join(stray)} into the checkout instead of the home')
        check_results(where, text, home, env, checkout)


# In the unlocked session: an entry of Larkmoor's is stored, the block runs,
# and no entry of the service may be left. Without a keyring it skips.
KEYRING_RUN = r'''
[ "$LARKMOOR_TEST_KEYRING" = unlocked ] || exit 0
printf secret | secret-tool store --label=test server app.larkmoor user davPassword
secret-tool search server app.larkmoor >/dev/null 2>&1 || { echo "the seeded entry is missing"; exit 1; }
bash -e -c "$1" || exit 1
if secret-tool search server app.larkmoor 2>/dev/null | grep -q .; then echo "an entry of app.larkmoor is left"; exit 1; fi
'''


def run_keyring_block(where, text):
    for tool in ('secret-tool', 'dbus-run-session', 'gnome-keyring-daemon'):
        if not shutil.which(tool):
            print(f'{where}: {tool} is missing, the keyring block is skipped')
            return
    done = subprocess.run(['bash', str(SOURCE / KEYRING), 'bash', '-c', KEYRING_RUN, 'keyring', text],
                          cwd=SOURCE, capture_output=True, text=True, timeout=400)
    if done.returncode != 0:
        fail(where, f'exited with {done.returncode}: {done.stdout.strip()} {done.stderr.strip()}')


def make_targets():
    text = (SOURCE / 'Makefile').read_text()
    return set(re.findall(r'^([A-Za-z][\w-]*):', text, re.M))


def check_unrun_block(where, text):
    parsed = subprocess.run(['bash', '-n', '-c', text], capture_output=True, text=True)
    if parsed.returncode != 0:
        fail(where, f'does not parse: {parsed.stderr.strip()}')
        return
    targets = make_targets()
    for line in text.splitlines():
        line = line.split('#', 1)[0].strip()
        for command in re.split(r'&&|\|\||[|;]', line):
            words = shlex.split(command)
            while words and re.match(r'^\w+=', words[0]):
                words.pop(0)
            if not words or words[0] == 'cd':
                continue
            program = words[0]
            if program == 'make':
                for target in words[1:]:
                    if not target.startswith('-') and '=' not in target and target not in targets:
                        fail(where, f'the Makefile has no target {target}')
            elif program.startswith('build/install/bin/'):
                if pathlib.Path(program).name not in install_targets():
                    fail(where, f'{program} is not installed by the build')
            elif '/' in program:
                if not (SOURCE / program).exists():
                    fail(where, f'{program} does not exist')
            elif not shutil.which(program):
                fail(where, f'{program} is not installed')


def install_targets():
    text = (SOURCE / 'CMakeLists.txt').read_text()
    names = set()
    for targets in re.findall(r'install\(TARGETS ([^)]*?) (?:RUNTIME|LIBRARY)', text):
        names.update(targets.split())
    return names


def checked_path(token):
    """The tree path a backquoted token names, or None when it names none to check."""
    token = token.split()[0] if ' ' in token else token
    if any(mark in token for mark in '<>*{}$…[]()=,:@') or token.startswith(('~', '/', 'build/', '-', '.', 'http')):
        return None
    first = token.split('/')[0]
    if '/' in token:
        return token.rstrip('/') if (SOURCE / first).exists() and first not in ('lib', 'bin') else None
    return token if token.endswith(SOURCE_SUFFIXES) else None


def tree_files():
    return {path.name for path in SOURCE.rglob('*') if 'build' not in path.relative_to(SOURCE).parts[:1]}


def check_paths(page, names):
    text = (SOURCE / page).read_text(encoding='utf-8')
    folder = (SOURCE / page).parent
    outside = re.sub(r'```.*?```', '', text, flags=re.S)
    for target in re.findall(r'\]\(([^)#\s]+)', re.sub(r'`[^`\n]+`', '', outside)):
        if not target.startswith(('http://', 'https://')) and not (folder / target).exists():
            fail(page, f'links to {target}, which does not exist')
    for token in re.findall(r'`([^`\n]+)`', outside):
        path = checked_path(token)
        if path is None:
            continue
        if '/' in path:
            if not (SOURCE / path).exists():
                fail(page, f'names {path}, which does not exist')
        elif path not in names:
            fail(page, f'names {path}, which no file of the tree is called')


def main():
    if SOURCE is None:
        sys.exit(__doc__)
    names = tree_files()
    for page in PAGES:
        if not (SOURCE / page).is_file():
            fail(page, 'is missing')
            continue
        check_paths(page, names)
        for line, tags, text in blocks(page):
            where = f'{page}:{line}'
            if tags[0] != 'sh':
                continue
            if 'no-test' in tags:
                check_unrun_block(where, text)
                print(f'{where}: parsed, not run')
            elif 'keyring' in tags:
                run_keyring_block(where, text)
                print(f'{where}: run against a throwaway keyring')
            else:
                run_block(where, text)
                print(f'{where}: run in a scratch home')
    for line in failures:
        print(line)
    print(f'{len(failures)} failures')
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
