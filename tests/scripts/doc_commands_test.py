#!/usr/bin/python3
"""The commands of the README and docs/ as a newcomer types them, read where a reading can tell:

  doc_commands_test.py SOURCE_DIR BUILD_DIR

Each command of a page (a line of an indented block, or a code span in its prose that starts
with a command of the project) is checked against the repository and a tests build:
  - a script or program it runs is there and can be run;
  - each option it gives brevantic-intro (or ./run.sh) and brevantic-capture is one of theirs;
  - each `cmake --build ... --target T` names a target of the build;
  - what it needs beyond a machine set up by ./run.sh alone is said on the page before it: the
    target that builds a program ./run.sh does not build, a tests build for the benchmarks and
    ctest, and the packages ./run.sh does not install (ffmpeg, dpkg-dev, ImageMagick, Wine,
    Xvfb).
Commands are not run, except the programs' --help.
"""
import os
import re
import shlex
import subprocess
import sys

SOURCE, BUILD = map(os.path.abspath, sys.argv[1:3])
PAGES = ['README.md'] + sorted('docs/' + name for name in os.listdir(os.path.join(SOURCE, 'docs'))
                              if name.endswith('.md'))
# What a code span in prose must start with to be read as a command.
COMMAND_STARTS = ('./run.sh', './test.sh', './web.sh', 'build/', 'bench/', 'tools/', 'scripts/',
                  'cmake ', 'cd build', 'man -l', 'cpack')
# What ./run.sh builds.
RUN_SH_BUILDS = {'brevantic-intro'}
# What a command needs beyond a machine set up by ./run.sh alone, as the page must say it
# (lowercase) before the command: packages ./run.sh does not install, what builds its program.
NEEDS = {
    'cpack': ['dpkg-dev', 'file'],
    'ctest': ['tests build'],
    'wine': ['wine'],
    'Xvfb': ['xvfb'],
    'tools/readme_pictures.sh': ['ffmpeg', 'brevantic-capture'],
    'tools/window_pictures.sh': ['ffmpeg', 'xvfb', 'xdotool'],
    'tools/artwork_previews.py': ['imagemagick'],
    'bench/measure_show.py': ['tests build', 'xvfb', 'xdotool'],
    'bench/scaling_blanks.sh': ['xvfb', 'xdotool'],
    'bench/capture_minute.sh': ['ffmpeg', 'brevantic-capture'],
    'bench/web_page_measure.py': ['./web.sh', 'chromium'],
    'bench/fresh_root_first_flip.sh': ['debootstrap', 'xvfb', 'xdotool'],
    'tools/fresh_root_apt_sources.sh': ['debootstrap'],
}


def help_options(program):
    text = subprocess.run([os.path.join(BUILD, program), '--help'], capture_output=True,
                          text=True, timeout=30, check=True).stdout
    return set(re.findall(r'--[a-z0-9][a-z0-9-]*', text))


INTRO_OPTIONS = help_options('brevantic-intro')
CAPTURE_OPTIONS = help_options('brevantic-capture')
TARGETS = set(re.findall(r'^([^\s:/]+): ', subprocess.run(
    ['ninja', '-C', BUILD, '-t', 'targets', 'all'], capture_output=True, text=True, timeout=60,
    check=True).stdout, re.M))


def commands_of(page_text):
    """(the page's text before the command, the command) for each command of the page; a code
    span of one word is a file's name, given as (text before, None, the name)."""
    found = []
    fenced = False
    offset = 0
    for line in page_text.split('\n'):
        if line.startswith('```'):
            fenced = not fenced
        elif not fenced and line.startswith('    ') and line.strip():
            found.append((page_text[:offset], line.strip(), None))
        elif not fenced:
            for match in re.finditer(r'`([^`]+)`', line):
                span = match.group(1)
                stripped = re.sub(r'^([A-Z_]+=\S+ )+', '', span)
                if not stripped.startswith(COMMAND_STARTS):
                    continue
                before = page_text[:offset + match.start()]
                if ' ' in stripped or stripped.startswith('./'):
                    found.append((before, span, None))
                else:
                    found.append((before, None, stripped))
        offset += len(line) + 1
    return found


def simple_commands(command):
    """The simple commands of a line, less its comment and its variables' assignments."""
    try:
        words = shlex.split(command, comments=True)
    except ValueError:
        return []
    result, current = [], []
    for word in words + ['&&']:
        if word in ('&&', ';', '|', '||', '&'):
            while current and re.match(r'^[A-Za-z_]+=', current[0]):
                current.pop(0)
            if current and current[0] == 'sudo':
                current.pop(0)
            if current:
                result.append(current)
            current = []
        else:
            current.append(word)
    return result


def in_build(path):
    """A path of the repository's build/ in the build this test reads."""
    return os.path.join(BUILD, os.path.relpath(path, 'build'))


def check(page, before, command, failures):
    cwd = SOURCE
    before_lower = before.lower()
    for words in simple_commands(command):
        if '$(' in command or words[0].startswith('('):
            break  # a command read from another's output: only its parts are plain
        program = words[0]
        where = '%s: `%s`' % (page, command)
        if program == 'cd':
            target = os.path.normpath(os.path.join(os.path.relpath(cwd, SOURCE),
                                                   words[1] if len(words) > 1 else ''))
            if (target == 'build' or target.startswith('build/')) and not os.path.isdir(
                    in_build(target)):
                failures.append('%s: no folder %s' % (where, target))
            cwd = os.path.join(SOURCE, target)
            continue
        relative = os.path.relpath(cwd, SOURCE)
        if relative.startswith('build-') or relative.startswith('..'):
            continue  # another build's folder, made by the script the page names for it
        path = os.path.normpath(os.path.join(relative, program)) if '/' in program else program
        if '/' in program and not program.startswith(('/', '~')):
            full = os.path.join(SOURCE, path)
            if path.startswith('build/'):
                full = in_build(path)
                built = os.path.basename(path)
                said = ('--target ' in before and re.search(r'--target[^\n]*\b%s\b' %
                                                            re.escape(built), before)) or \
                       (built == 'render_music' and '--target music' in before)
                if path.startswith(('build/bench/', 'build/tests/')):
                    said = 'tests build' in before_lower
                if built not in RUN_SH_BUILDS and not said:
                    failures.append('%s: nothing before it on the page builds %s' % (where, path))
            elif path.startswith('build-'):
                continue  # made by the script the page names for it
            if not os.access(full, os.X_OK):
                failures.append('%s: %s is not there to run' % (where, path))
            program = path
        if os.path.basename(program) in ('brevantic-intro', 'run.sh'):
            options = INTRO_OPTIONS
        elif os.path.basename(program) == 'brevantic-capture':
            options = CAPTURE_OPTIONS
        else:
            options = None
        if options is not None:
            for word in words[1:]:
                name = word.split('=')[0]
                if name.startswith('--') and name not in options:
                    failures.append('%s: %s takes no %s' % (where, program, name))
        if program == 'cmake' and '--target' in words:
            for target in words[words.index('--target') + 1:]:
                if target.startswith('-'):
                    break
                if target not in TARGETS:
                    failures.append('%s: the build has no target %s' % (where, target))
        if program == 'man' and words[1:2] == ['-l'] and words[2].startswith('build/man/'):
            if '--target install_files' not in before:
                failures.append('%s: nothing before it on the page makes the man pages' % where)
        needs = list(NEEDS.get(program, []))
        if '--video' in words:
            needs.append('ffmpeg')
        if program.startswith(('build/bench/', 'build/tests/')):
            needs.append('tests build')
        for said in needs:
            if said not in before_lower:
                failures.append('%s: needs %s, which the page does not say before it' %
                                (where, said))


def check_name(page, name, failures):
    """A file the page names: there in the repository, or a program or file of the build."""
    if name.startswith('build/'):
        if name.count('/') == 1 and '.' not in name and not os.path.exists(in_build(name)):
            failures.append('%s: the build makes no %s' % (page, name))
    elif '/' in name and not any(os.path.exists(os.path.join(SOURCE, name.rstrip('/') + ending))
                                 for ending in ('', '.cpp')):
        failures.append('%s: no %s in the repository' % (page, name))


def main():
    failures, count = [], 0
    for page in PAGES:
        with open(os.path.join(SOURCE, page), encoding='utf-8') as file:
            text = file.read()
        for before, command, name in commands_of(text):
            count += 1
            if command:
                check(page, before, command, failures)
            else:
                check_name(page, name, failures)
    for failure in failures:
        print('FAILED: ' + failure)
    print('%d commands read, %d failed checks' % (count, len(failures)))
    return 1 if failures or count < 40 else 0


if __name__ == '__main__':
    sys.exit(main())
