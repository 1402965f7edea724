#!/usr/bin/env python3
"""Times pruvo against the floor program and against `file -b`, paired, and
writes bench/RESULTS.md. Run by bench/run.sh, which builds the programs and
generates the files first; see there for the layout of the data directory.

Every benchmark is one paired run: its commands are run in turn (A B A B
..., or A B C A B C ...), each as a whole process with standard input from
the same file of "y" bytes and standard output to /dev/null, first as
warm-up runs that are not counted and then as the counted runs. A command's
preparation (moving the files back, a sync) runs before each of its runs,
warm-up included, and is not timed. The figure kept is the median wall
time of the counted runs; a ratio is the median of the rounds' ratios, each
of two runs made one after the other."""

import argparse
import datetime
import fcntl
import math
import os
import platform
import re
import shutil
import shlex
import statistics
import subprocess
import sys
import termios
import time

# ---------------------------------------------------------------------------
# Commands


class Command:
    """One program run: argv, extra environment, an optional preparation."""

    def __init__(self, label, argv, env=None, prepare=None, prepare_text=None, terminal=False):
        self.label = label
        self.argv = argv
        self.env = env or {}
        self.prepare = prepare
        self.prepare_text = prepare_text
        self.terminal = terminal  # standard input and output a pseudo-terminal

    def shell_text(self, keys):
        assignments = "".join(f"{name}={shlex.quote(value)} " for name, value in self.env.items())
        line = assignments + " ".join(shlex.quote(word) for word in self.argv)
        if self.terminal:
            return f"{line}  # on a fresh pty: standard input and output the slave, the master drained"
        return f"{line} <{shlex.quote(keys)} >/dev/null"


def base_environment():
    env = dict(os.environ)
    # The template must be the default one, and no drive mapping may leak in.
    env.pop("PRUVO", None)
    env.pop("PRUVO_DRIVES", None)
    return env


def run_once(command, keys, capture=False):
    """Runs the command once; gives (wall seconds, (user, system) seconds,
    peak kB, output bytes or None)."""
    env = base_environment()
    env.update(command.env)
    stdin = os.open(keys, os.O_RDONLY)
    if capture:
        read_end, write_end = os.pipe()
        stdout = write_end
    else:
        stdout = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, stdin, 0), (os.POSIX_SPAWN_DUP2, stdout, 1)]
    start = time.perf_counter()
    pid = os.posix_spawn(command.argv[0], command.argv, env, file_actions=actions)
    output = None
    if capture:
        os.close(write_end)
        chunks = []
        while True:
            chunk = os.read(read_end, 1 << 20)
            if not chunk:
                break
            chunks.append(chunk)
        os.close(read_end)
        output = b"".join(chunks)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(stdin)
    if not capture:
        os.close(stdout)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{command.label}: exit status {os.waitstatus_to_exitcode(status)}")
    return wall, (usage.ru_utime, usage.ru_stime), usage.ru_maxrss, output


def run_on_terminal(command, keep=False):
    """Runs the command with a fresh pseudo-terminal as its controlling
    terminal, standard input and standard output (80 by 25, the line
    discipline's usual cooked mode), while this process reads the master as
    fast as it can until the slave hangs up; gives (wall seconds, (user,
    system) seconds, the bytes the terminal received if `keep`)."""
    env = base_environment()
    env.update(command.env)
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, bytes([25, 0, 80, 0, 0, 0, 0, 0]))
    # Spawned as the redirected runs are (a fork of this interpreter alone
    # cost about a millisecond more): a session of its own, whose leader's
    # open of the slave makes it the controlling terminal.
    actions = [(os.POSIX_SPAWN_CLOSE, master), (os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
               (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_CLOSE, slave)]
    start = time.perf_counter()
    pid = os.posix_spawn(command.argv[0], command.argv, env, file_actions=actions, setsid=True)
    os.close(slave)
    received = []
    while True:
        try:
            chunk = os.read(master, 1 << 16)
        except OSError:  # EIO: the slave is closed
            break
        if not chunk:
            break
        if keep:
            received.append(chunk)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(master)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{command.label}: exit status {os.waitstatus_to_exitcode(status)}")
    return wall, (usage.ru_utime, usage.ru_stime), b"".join(received)


def paired_run(commands, keys, warmup, runs):
    """A B A B ...: gives per command the list of counted wall times and of
    (user, system) times."""
    walls = [[] for _ in commands]
    cpus = [[] for _ in commands]
    for round_index in range(warmup + runs):
        for index, command in enumerate(commands):
            if command.prepare:
                command.prepare()
            if command.terminal:
                wall, cpu, _ = run_on_terminal(command)
            else:
                wall, cpu, _, _ = run_once(command, keys)
            if round_index >= warmup:
                walls[index].append(wall)
                cpus[index].append(cpu)
    return walls, cpus


# ---------------------------------------------------------------------------
# Preparations


def move_back(source, target):
    """Moves every file of `target` back into `source`, then syncs."""

    def prepare():
        source_fd = os.open(source, os.O_RDONLY | os.O_DIRECTORY)
        target_fd = os.open(target, os.O_RDONLY | os.O_DIRECTORY)
        try:
            for name in os.listdir(target_fd):
                os.rename(name, name, src_dir_fd=target_fd, dst_dir_fd=source_fd)
        finally:
            os.close(source_fd)
            os.close(target_fd)
        os.sync()

    return prepare


def sync_first():
    os.sync()


DROP_CACHES = "/proc/sys/vm/drop_caches"


def can_drop_caches():
    return os.access(DROP_CACHES, os.W_OK)


def drop_caches():
    """Empties the page cache, dentries and inodes (the whole machine's)."""
    os.sync()
    with open(DROP_CACHES, "w") as control:
        control.write("3\n")


def mount_overlay(lower, root):
    """Mounts an overlay of `lower` (read only beneath an empty upper
    folder) at root/mnt; gives that path, or None when the mount fails."""
    for part in ("upper", "work", "mnt"):
        os.makedirs(os.path.join(root, part), exist_ok=True)
    mountpoint = os.path.join(root, "mnt")
    options = f"lowerdir={lower},upperdir={root}/upper,workdir={root}/work"
    done = subprocess.run(["mount", "-t", "overlay", "overlay", "-o", options, mountpoint],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return mountpoint if done.returncode == 0 else None


def unmount(mountpoint):
    subprocess.run(["umount", mountpoint], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def cold(*commands):
    """Makes each of `commands` run with the page cache dropped before it."""
    for command in commands:
        command.prepare = drop_caches
        command.prepare_text = "sync; echo 3 > /proc/sys/vm/drop_caches"


def then_drop_caches(prepare):
    def both():
        prepare()
        drop_caches()

    return both


# ---------------------------------------------------------------------------
# Checks made before anything is timed


def check_same_lines(pruvo, floor, keys, count):
    """The floor's output must be the tail of pruvo's (pruvo adds its banner),
    one line per file."""
    _, _, _, pruvo_out = run_once(pruvo, keys, capture=True)
    _, _, _, floor_out = run_once(floor, keys, capture=True)
    lines = floor_out.count(b"\r\n")
    if lines != count:
        raise SystemExit(f"check: the floor printed {lines} lines for {count} files")
    if not pruvo_out.endswith(floor_out):
        raise SystemExit(
            "check: pruvo's report lines differ from the floor's; first bytes of pruvo's output:\n"
            + pruvo_out[:400].decode("latin-1")
        )


def check_line_count(command, keys, count):
    _, _, _, out = run_once(command, keys, capture=True)
    lines = out.count(b"\r\n")
    # pruvo prints its banner line first.
    if lines not in (count, count + 1):
        raise SystemExit(f"check: {command.label} printed {lines} lines for {count} files")


def count_files(directory):
    return sum(1 for entry in os.scandir(directory) if entry.is_file())


# ---------------------------------------------------------------------------
# Machine and report


def machine_facts(data):
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    fs = subprocess.run(["df", "-T", data], capture_output=True, text=True).stdout.splitlines()
    fs_type = fs[-1].split()[1] if len(fs) > 1 else "unknown"
    with open("/proc/meminfo") as info:
        memory_kb = int(info.readline().split()[1])
    return {
        "nproc": os.cpu_count(),
        "cpu": cpu,
        "kernel": platform.release(),
        "memory": f"{memory_kb // 1024} MiB",
        "fs": fs_type,
        "python": platform.python_version(),
    }


def tool_version(argv):
    try:
        return subprocess.run(argv, capture_output=True, text=True).stdout.splitlines()[0].strip()
    except (OSError, IndexError):
        return "unknown"


# How each peer tells its version.
PEER_VERSIONS = {
    "identify": ["identify", "-version"],
    "exiftool": ["exiftool", "-ver"],
}


def ms(seconds):
    return f"{seconds * 1000:.1f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pruvo", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--keys", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--sizes", default="10000,100000")
    parser.add_argument("--million", action="store_true")
    parser.add_argument("--runs", type=int, default=0, help="counted runs (0: by size)")
    parser.add_argument("--script-line", default="bench/run.sh")
    parser.add_argument("--only", default="", help="comma-separated groups to run (default: all)")
    parser.add_argument("--cold-sizes", default="20000,100000",
                        help="plain scans with the page cache dropped before each run ('' for none)")
    parser.add_argument("--pairs-sizes", default="10000,100000,400000",
                        help="case-pair names: 100,000 against plain names, and the growth")
    args = parser.parse_args()

    sizes = [int(size) for size in args.sizes.split(",")]
    if args.million and 1000000 not in sizes:
        sizes.append(1000000)
    data = os.path.abspath(args.data)
    keys = os.path.abspath(args.keys)
    pruvo_bin = os.path.abspath(args.pruvo)
    floor_bin = os.path.abspath(args.floor)
    file_bin = "/usr/bin/file"

    def schedule(n):
        """(warm-up runs, counted runs) for n files."""
        if args.runs:
            return 1, args.runs
        if n <= 10000:
            return 2, 21
        if n <= 100000:
            return 1, 9
        return 1, 3

    def upper_dir(n):
        return os.path.join(data, f"upper-{n}")

    def pruvo_scan(directory, label, *options):
        return Command(label, [pruvo_bin, "D:\\*.GIF", *options], {"PRUVO_DRIVES": f"D={directory}"})

    def floor_scan(directory, label, *options):
        return Command(label, [floor_bin, *options, directory])

    peers = []  # (label, command shown, median s or None, ratio to pruvo, note, version)
    rows = []  # (group, n, what, pruvo ms, reference, reference ms, ratio, goal, met)
    commands_used = []
    goals = []  # (text, met)
    medians = {}
    started = time.time()
    load_at_start = os.getloadavg()

    def split(cpu_times):
        """Median user and median system time."""
        return (statistics.median(user for user, _ in cpu_times),
                statistics.median(system for _, system in cpu_times))

    def record(group, n, what, a_label, a_times, a_cpu, b_label, b_times, b_cpu, goal=None):
        a = statistics.median(a_times)
        b = statistics.median(b_times)
        # The two commands of a round meet the same load: the ratio is the
        # median of the rounds' ratios.
        ratio = statistics.median(x / y for x, y in zip(a_times, b_times, strict=True))
        met = None if goal is None else ratio <= goal
        rows.append((group, n, what, a_label, a, split(a_cpu), b_label, b, split(b_cpu), ratio, goal, met))
        print(f"  {group:<10} n={n:<8} {a_label} {ms(a)} ms, {b_label} {ms(b)} ms: ratio {ratio:.3f}"
              + ("" if goal is None else f" (goal <= {goal}: {'met' if met else 'MISSED'})"), flush=True)
        if goal is not None:
            goals.append((f"{group} at {n:,} files: {a_label} / {b_label} <= {goal}", met, ratio))
        return ratio

    def note_commands(group, n, commands):
        for command in commands:
            text = command.shell_text(keys)
            if command.prepare_text:
                text = f"# before each run: {command.prepare_text}\n{text}"
            commands_used.append((group, n, command.label, text))

    only = set(filter(None, args.only.split(",")))

    def wanted(group):
        return not only or group in only

    # Checks: the programs really scan, and both print the same lines.
    print("checks", flush=True)
    check_n = sizes[0]
    if wanted("plain"):
        check_same_lines(pruvo_scan(upper_dir(check_n), "pruvo"), floor_scan(upper_dir(check_n), "floor"), keys, check_n)

    # Plain scan, 8.3 upper-case names: pruvo against the floor, then in a
    # paired run of its own (fewer rounds: file is slow) against file -b, so
    # that file's run does not come between pruvo and the floor.
    for n in sizes if wanted("plain") else []:
        warmup, runs = schedule(n)
        directory = upper_dir(n)
        pruvo = pruvo_scan(directory, "pruvo")
        floor = floor_scan(directory, "floor")
        # The cache warm-up must cost nothing warm: pruvo with it off in the
        # same paired run.
        off = Command("pruvo, warm-up off", pruvo.argv, dict(pruvo.env, PRUVO_WARMUP="off"))
        print(f"plain scan, {n} files ({warmup} warm-up, {runs} counted)", flush=True)
        note_commands("plain", n, [pruvo, floor, off])
        walls, cpus = paired_run([pruvo, floor, off], keys, warmup, runs)
        medians[("plain", n)] = statistics.median(walls[0])
        record("plain", n, "plain scan", "pruvo", walls[0], cpus[0], "floor", walls[1], cpus[1], 1.1)
        record("plain", n, "plain, warm-up off", "pruvo off", walls[2], cpus[2], "floor", walls[1], cpus[1])
        record("plain", n, "plain: warm-up auto / off", "pruvo", walls[0], cpus[0], "pruvo off", walls[2], cpus[2])
        if n <= 100000:
            names = os.path.join(data, f"names-{n}.txt")
            with open(names, "w") as listing:
                for name in sorted(os.listdir(directory)):
                    listing.write(os.path.join(directory, name) + "\n")
            file_b = Command("file -b", [file_bin, "-b", "-f", names])
            file_runs = max(3, runs // 2)
            print(f"plain scan against file -b, {n} files (1 warm-up, {file_runs} counted)", flush=True)
            note_commands("file", n, [pruvo, file_b])
            walls, cpus = paired_run([pruvo, file_b], keys, 1, file_runs)
            record("file", n, "plain scan", "pruvo", walls[0], cpus[0], "file -b", walls[1], cpus[1])

    # Peers: the tools a user would reach for, on the same 10,000 GIFs in
    # one paired run with pruvo (one warm-up round and five counted: the
    # slowest take seconds a run). A peer that is not installed is skipped,
    # and the reason given.
    peer_n = 10000
    if wanted("peers") and os.path.isdir(upper_dir(peer_n)):
        directory = upper_dir(peer_n)
        files = [os.path.join(directory, name) for name in sorted(os.listdir(directory))]
        names = os.path.join(data, f"names-{peer_n}.txt")
        with open(names, "w") as listing:
            listing.write("".join(path + "\n" for path in files))
        here = os.path.dirname(os.path.abspath(__file__))
        candidates = [
            ("file -b", "file", ["-b", "-f", names], "file -b -f LIST"),
            ("gifsicle --info", "gifsicle", ["--info", *files], "gifsicle --info FILES"),
            ("identify", "identify", files, "identify FILES"),
            ("exiftool", "exiftool", files, "exiftool FILES"),
            ("python, 11 bytes", "python3", [os.path.join(here, "peer_header.py"), directory],
             "python3 bench/peer_header.py DIR"),
        ]
        pruvo = pruvo_scan(directory, "pruvo")
        chosen = []
        for label, program, arguments, shown in candidates:
            found = shutil.which(program)
            if found is None:
                peers.append((label, shown, None, None, f"skipped: {program} is not installed", ""))
                print(f"  peer {label}: skipped, {program} is not installed", flush=True)
                continue
            chosen.append((Command(label, [found, *arguments]), shown, program))
        print(f"peers, {peer_n} files (1 warm-up, 5 counted)", flush=True)
        commands = [pruvo] + [command for command, _, _ in chosen]
        for command in commands[1:]:
            run_once(command, keys)  # runs at all, and exits with 0
        commands_used.append(("peers", peer_n, "pruvo", pruvo.shell_text(keys)))
        for command, shown, _ in chosen:
            commands_used.append(("peers", peer_n, command.label, f"{shown}  # {len(files):,} files"))
        walls, cpus = paired_run(commands, keys, 1, args.runs or 5)
        pruvo_median = statistics.median(walls[0])
        for index, (command, shown, program) in enumerate(chosen, start=1):
            ratio = record("peers", peer_n, f"peer: {command.label}", command.label, walls[index], cpus[index],
                           "pruvo", walls[0], cpus[0])
            version = tool_version(PEER_VERSIONS.get(program, [program, "--version"]))
            peers.append((command.label, shown, statistics.median(walls[index]), ratio, "", version))
        peers.insert(0, ("pruvo", "pruvo D:\\*.GIF", pruvo_median, 1.0, "", ""))

    # The variants and the name styles at up to 100,000 files; a million is
    # for the scaling of the plain scan and the memory.
    variant_sizes = [n for n in sizes if n <= 100000]

    # /U against the floor with write-back and against the safe one (the
    # object check and the locks as well): the price of the safety, and
    # pruvo's own cost. A sync before each run, so that every run writes
    # into clean pages.
    for n in variant_sizes if wanted("update") else []:
        warmup, runs = schedule(n)
        directory = upper_dir(n)
        pruvo = pruvo_scan(directory, "pruvo /U", "/U")
        floor = floor_scan(directory, "floor --update", "--update")
        safe = floor_scan(directory, "floor --safe --update", "--safe", "--update")
        # pruvo's read leaves the access time to the stamp (O_NOATIME); this
        # floor does too, so that the ratio to it is pruvo's own cost alone.
        leaves = floor_scan(directory, "floor --safe --update --noatime", "--safe", "--update", "--noatime")
        for command in (pruvo, floor, safe, leaves):
            command.prepare = sync_first
            command.prepare_text = "sync"
        print(f"/U, {n} files", flush=True)
        note_commands("update", n, [pruvo, floor, safe, leaves])
        walls, cpus = paired_run([pruvo, floor, safe, leaves], keys, warmup, runs)
        record("update", n, "/U write-back", "pruvo /U", walls[0], cpus[0], "floor --safe --update", walls[2], cpus[2],
               1.05)
        record("update", n, "/U, against the plain floor", "pruvo /U", walls[0], cpus[0], "floor --update",
               walls[1], cpus[1])
        record("update", n, "/U: the price of safety", "floor --safe --update", walls[2], cpus[2], "floor --update",
               walls[1], cpus[1])
        record("update", n, "/U, against the safe floor that also leaves the access time", "pruvo /U", walls[0],
               cpus[0], "floor --safe --update --noatime", walls[3], cpus[3])

    # Every file moved: all four modes into one directory, the files moved
    # back before each run.
    for n in variant_sizes if wanted("move") else []:
        warmup, runs = schedule(n)
        root = os.path.join(data, f"move-{n}")
        source = os.path.join(root, "SRC")
        target = os.path.join(root, "DST")
        destination = "D:\\DST\\"
        pruvo = Command(
            "pruvo /E /V /M /S",
            [pruvo_bin, "D:\\SRC\\*.GIF", "/E:" + destination, "/V:" + destination, "/M:" + destination,
             "/S:" + destination],
            {"PRUVO_DRIVES": f"D={root}"},
        )
        floor = Command("floor --move", [floor_bin, "--move", target, source])
        safe = Command("floor --safe --move", [floor_bin, "--safe", "--move", target, source])
        restore = move_back(source, target)
        for command in (pruvo, floor, safe):
            command.prepare = restore
            command.prepare_text = f"move every file of {target} back into {source}; sync"
        for command in (pruvo, safe):
            restore()
            check_line_count(command, keys, n)
            if count_files(target) != n or count_files(source) != 0:
                raise SystemExit(f"check: {command.label} moved {count_files(target)} of {n} files")
        print(f"move, {n} files", flush=True)
        note_commands("move", n, [pruvo, floor, safe])
        walls, cpus = paired_run([pruvo, floor, safe], keys, warmup, runs)
        record("move", n, "every file moved", "pruvo moves", walls[0], cpus[0], "floor --safe --move", walls[2],
               cpus[2], 1.05)
        record("move", n, "moves, against the plain floor", "pruvo moves", walls[0], cpus[0], "floor --move",
               walls[1], cpus[1])
        record("move", n, "moves: the price of safety", "floor --safe --move", walls[2], cpus[2], "floor --move",
               walls[1], cpus[1])
        restore()

    # Name styles against 8.3 upper-case names, one paired run per size.
    for n in variant_sizes if wanted("names") else []:
        warmup, runs = schedule(n)
        upper = pruvo_scan(upper_dir(n), "upper")
        lower = pruvo_scan(os.path.join(data, f"lower-{n}"), "lower")
        long_names = pruvo_scan(os.path.join(data, f"long-{n}"), "long")
        for command in (lower, long_names):
            check_line_count(command, keys, n)
        print(f"name styles, {n} files", flush=True)
        note_commands("names", n, [upper, lower, long_names])
        walls, cpus = paired_run([upper, lower, long_names], keys, warmup, runs)
        record("names", n, "lower-case names", "pruvo lower", walls[1], cpus[1], "pruvo upper", walls[0], cpus[0], 1.1)
        record("names", n, "long names (aliases)", "pruvo long", walls[2], cpus[2], "pruvo upper", walls[0], cpus[0], 1.1)

    # The same scan shown on a terminal against it redirected: a fresh pty is
    # the controlling terminal, standard input and standard output, and its
    # master is read as fast as it can be; nobody types. The redirected run
    # is the plain benchmark's (keys file in, /dev/null out).
    for n in variant_sizes if wanted("terminal") else []:
        warmup, runs = schedule(n)
        directory = upper_dir(n)
        shown = Command("pruvo on a pty", pruvo_scan(directory, "").argv,
                        {"PRUVO_DRIVES": f"D={directory}"}, terminal=True)
        redirected = pruvo_scan(directory, "pruvo redirected")
        _, _, received = run_on_terminal(shown, keep=True)
        # The banner line and one line a file; the pty's output processing
        # makes each CR LF into CR CR LF.
        lines = received.count(b"\r\n")
        if lines != n + 1:
            raise SystemExit(f"check: the terminal received {lines} lines for {n} files")
        print(f"terminal, {n} files", flush=True)
        note_commands("terminal", n, [shown, redirected])
        walls, cpus = paired_run([shown, redirected], keys, warmup, runs)
        record("terminal", n, "shown on a terminal", "pruvo on a pty", walls[0], cpus[0],
               "pruvo redirected", walls[1], cpus[1], 1.15 if n == 10000 else None)

    # Scaling of the plain scan.
    scaling = []
    for small, large in zip(sizes, sizes[1:]) if wanted("plain") else []:
        factor = medians[("plain", large)] / medians[("plain", small)]
        met = factor <= 11
        scaling.append((small, large, medians[("plain", small)], medians[("plain", large)], factor, met, "plain", 11))
        goals.append((f"scaling {large:,}/{small:,} files <= 11", met, factor))
        print(f"  scaling {large}/{small}: {factor:.2f}", flush=True)

    # Cold cache: the page cache (and the dentries and inodes) dropped
    # before each run; no warm-up rounds (a dropped cache leaves nothing to
    # warm) and fewer counted ones, as each drop costs the whole machine
    # its cache.
    cold_sizes = [int(size) for size in args.cold_sizes.split(",") if size] if wanted("cold") else []
    if cold_sizes and not can_drop_caches():
        print("cold cache: cannot write /proc/sys/vm/drop_caches; skipped", flush=True)
        cold_sizes = []
    for n in cold_sizes:
        runs = args.runs or (9 if n <= 20000 else 7)
        directory = upper_dir(n)
        pruvo = pruvo_scan(directory, "pruvo cold")
        floor = floor_scan(directory, "floor cold")
        off = Command("pruvo cold, warm-up off", pruvo.argv, dict(pruvo.env, PRUVO_WARMUP="off"))
        cold(pruvo, floor, off)
        print(f"cold cache, {n} files ({runs} counted)", flush=True)
        note_commands("cold", n, [pruvo, floor, off])
        walls, cpus = paired_run([pruvo, floor, off], keys, 0, runs)
        record("cold", n, "cold plain scan", "pruvo cold", walls[0], cpus[0], "floor cold", walls[1], cpus[1], 0.25)
        record("cold", n, "cold, warm-up off", "pruvo off", walls[2], cpus[2], "floor cold", walls[1], cpus[1])

    # /U and moves cold, at each cold size, against their cold floors.
    for n in cold_sizes:
        runs = args.runs or 7
        directory = upper_dir(n)
        pruvo = pruvo_scan(directory, "pruvo /U cold", "/U")
        floor = floor_scan(directory, "floor --update cold", "--update")
        cold(pruvo, floor)
        print(f"/U cold, {n} files", flush=True)
        note_commands("cold update", n, [pruvo, floor])
        walls, cpus = paired_run([pruvo, floor], keys, 0, runs)
        record("cold update", n, "cold /U write-back", "pruvo /U cold", walls[0], cpus[0], "floor --update cold",
               walls[1], cpus[1], 0.25)
        root = os.path.join(data, f"move-{n}")
        source = os.path.join(root, "SRC")
        target = os.path.join(root, "DST")
        if os.path.isdir(source):
            destination = "D:\\DST\\"
            pruvo = Command(
                "pruvo moves cold",
                [pruvo_bin, "D:\\SRC\\*.GIF", "/E:" + destination, "/V:" + destination, "/M:" + destination,
                 "/S:" + destination],
                {"PRUVO_DRIVES": f"D={root}"},
            )
            floor = Command("floor --move cold", [floor_bin, "--move", target, source])
            restore = move_back(source, target)
            for command in (pruvo, floor):
                command.prepare = then_drop_caches(restore)
                command.prepare_text = f"move every file of {target} back into {source}; sync; echo 3 > /proc/sys/vm/drop_caches"
            # The ceiling: the same moves with the cache warm (the floor's
            # cold run just before it read every file in).
            warm = Command("pruvo moves warm", pruvo.argv, pruvo.env)
            warm.prepare = restore
            warm.prepare_text = f"move every file of {target} back into {source}; sync (the cache left warm)"
            print(f"moves cold, {n} files", flush=True)
            note_commands("cold move", n, [pruvo, floor, warm])
            walls, cpus = paired_run([pruvo, floor, warm], keys, 0, runs)
            record("cold move", n, "cold, every file moved", "pruvo moves cold", walls[0], cpus[0],
                   "floor --move cold", walls[1], cpus[1], 0.40)
            record("cold move", n, "the ceiling: moves on a warm cache", "pruvo moves warm", walls[2], cpus[2],
                   "floor --move cold", walls[1], cpus[1])
            record("cold move", n, "cold against warm", "pruvo moves cold", walls[0], cpus[0],
                   "pruvo moves warm", walls[2], cpus[2])
            restore()

    # Overlayfs, the usual root of a container, where the page cache cannot
    # be asked by a read that never waits: the plain scan of 20,000 files
    # seen through an overlay of their folder. Cold: auto against on (auto
    # must find the disk cold and look ahead) and against the floor; warm:
    # against the floor on the same overlay. Root only.
    if wanted("overlay"):
        n = 20000
        mounted = mount_overlay(upper_dir(n), os.path.join(data, f"overlay-{n}")) if can_drop_caches() else None
        if mounted is None:
            print("overlay: cannot mount an overlay or drop the page cache here; skipped", flush=True)
        else:
            try:
                runs = args.runs or 7
                auto = pruvo_scan(mounted, "pruvo auto, overlay cold")
                on = Command("pruvo on, overlay cold", auto.argv, dict(auto.env, PRUVO_WARMUP="on"))
                floor = floor_scan(mounted, "floor, overlay cold")
                cold(auto, on, floor)
                print(f"overlay cold, {n} files ({runs} counted)", flush=True)
                note_commands("overlay cold", n, [auto, on, floor])
                walls, cpus = paired_run([auto, on, floor], keys, 0, runs)
                record("overlay cold", n, "overlay cold, auto against on", "pruvo auto", walls[0], cpus[0], "pruvo on",
                       walls[1], cpus[1], 1.3)
                record("overlay cold", n, "overlay cold plain scan", "pruvo auto", walls[0], cpus[0], "floor cold",
                       walls[2], cpus[2])
                warmup, runs = schedule(n)
                pruvo = pruvo_scan(mounted, "pruvo, overlay warm")
                floor = floor_scan(mounted, "floor, overlay warm")
                print(f"overlay warm, {n} files", flush=True)
                note_commands("overlay warm", n, [pruvo, floor])
                walls, cpus = paired_run([pruvo, floor], keys, warmup, runs)
                record("overlay warm", n, "overlay warm plain scan", "pruvo", walls[0], cpus[0], "floor", walls[1],
                       cpus[1], 1.1)
            finally:
                unmount(mounted)

    # Case pairs (P0000001.GIF beside p0000001.gif, the second under an
    # alias) against plain names at 100,000, and their growth.
    pairs_sizes = [int(size) for size in args.pairs_sizes.split(",") if size] if wanted("pairs") else []
    pairs_medians = {}
    plain_medians = {}
    for n in pairs_sizes:
        warmup, runs = schedule(min(n, 100000))
        pairs = pruvo_scan(os.path.join(data, f"pairs-{n}"), "pairs")
        check_line_count(pairs, keys, n)
        if os.path.isdir(upper_dir(n)):
            # Plain names of the same count beside them: the goal at
            # 100,000, and at the other sizes the growth that the system
            # calls alone give.
            upper = pruvo_scan(upper_dir(n), "upper")
            print(f"case pairs, {n} files", flush=True)
            note_commands("pairs", n, [pairs, upper])
            walls, cpus = paired_run([pairs, upper], keys, warmup, runs)
            record("pairs", n, "case pairs", "pruvo pairs", walls[0], cpus[0], "pruvo upper", walls[1], cpus[1],
                   1.2 if n == 100000 else None)
            plain_medians[n] = statistics.median(walls[1])
        else:
            print(f"case pairs, {n} files", flush=True)
            note_commands("pairs", n, [pairs])
            walls, cpus = paired_run([pairs], keys, warmup, runs)
        pairs_medians[n] = statistics.median(walls[0])
    for small, large in zip(pairs_sizes, pairs_sizes[1:]):
        factor = pairs_medians[large] / pairs_medians[small]
        bound = (large * math.log(large)) / (small * math.log(small))
        met = factor <= bound
        scaling.append((small, large, pairs_medians[small], pairs_medians[large], factor, met, "case pairs", bound))
        goals.append((f"case pairs growth {large:,}/{small:,} files <= n log n ({bound:.2f})", met, factor))
        print(f"  case pairs growth {large}/{small}: {factor:.2f} (n log n: {bound:.2f})", flush=True)
        if small in plain_medians and large in plain_medians:
            factor = plain_medians[large] / plain_medians[small]
            scaling.append((small, large, plain_medians[small], plain_medians[large], factor, None,
                            "plain, beside the pairs", None))

    # Peak memory at 100,000 files (and the largest size).
    memory = []
    time_bin = "/usr/bin/time"
    memory_sizes = [n for n in sizes if n >= 100000] if wanted("memory") else []
    for n in memory_sizes:
        for style in ("upper", "long"):
            directory = os.path.join(data, f"{style}-{n}")
            if not os.path.isdir(directory):
                continue
            for label, command in (("pruvo", pruvo_scan(directory, "pruvo")), ("floor", floor_scan(directory, "floor"))):
                timed = Command(f"{label} under time -v", [time_bin, "-v", *command.argv], command.env)
                env = base_environment()
                env.update(timed.env)
                with open(keys, "rb") as stdin:
                    result = subprocess.run(timed.argv, stdin=stdin, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.PIPE, env=env, text=True, check=True)
                found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
                peak_kb = int(found.group(1)) if found else -1
                memory.append((n, style, label, peak_kb))
                commands_used.append(("memory", n, f"{label} {style}", timed.shell_text(keys)))
                print(f"  peak memory {label} {style} {n}: {peak_kb} kB", flush=True)
                if label == "pruvo" and n == 100000:
                    goals.append((f"peak memory at 100,000 files ({style} names) <= 16 MiB",
                                  peak_kb <= 16 * 1024, peak_kb / 1024))

    elapsed = time.time() - started
    facts = machine_facts(data)
    facts["load"] = (load_at_start, os.getloadavg())
    write_results(args, facts, sizes, rows, scaling, memory, goals, commands_used, elapsed, schedule, file_bin,
                  peers)
    print(f"wrote {args.results} ({elapsed:.0f} s of measuring)", flush=True)


def write_results(args, facts, sizes, rows, scaling, memory, goals, commands_used, elapsed, schedule, file_bin,
                  peers):
    out = []
    now = datetime.datetime.now().astimezone()
    out.append("# Benchmark results\n")
    out.append(f"Written by `{args.script_line}` on {now:%Y-%m-%d %H:%M %Z}; regenerate with that command.\n")
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    head = subprocess.run(["git", "-C", top, "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
    changed = subprocess.run(["git", "-C", top, "status", "--porcelain", "--untracked-files=no"],
                             capture_output=True, text=True).stdout.splitlines()
    out.append(f"pruvo built from commit {head or 'unknown'}"
               + (f" with {len(changed)} changed files in the working tree" if changed else "") + ".\n")
    out.append("## Machine\n")
    out.append(f"- nproc: {facts['nproc']}")
    out.append(f"- CPU: {facts['cpu']}")
    out.append(f"- kernel: {facts['kernel']}")
    out.append(f"- memory: {facts['memory']}; files on {facts['fs']}, page cache warm except in the cold benchmarks")
    out.append(f"- {tool_version([file_bin, '--version'])}; {tool_version(['cc', '--version'])}; "
               f"Python {facts['python']}; hyperfine: {tool_version(['hyperfine', '--version'])}")
    start, end = facts["load"]
    out.append(f"- load average (1, 5, 15 min) {start[0]:.1f}, {start[1]:.1f}, {start[2]:.1f} at the start and "
               f"{end[0]:.1f}, {end[1]:.1f}, {end[2]:.1f} at the end: the machine is shared with other builds "
               "and test runs, so absolute times vary from run to run; the paired ratios are what counts")
    out.append("")
    out.append("## Method\n")
    out.append("Each benchmark is one paired run: its commands run in turn (A B A B ...), each as a "
               "whole process, standard input from a file of `y` bytes (one is read per file), "
               "standard output to /dev/null. Warm-up rounds first, not counted. Times are wall "
               "times of the whole process (spawn to exit); figures are medians; a ratio is the "
               "median of the rounds' ratios, the first command's time over the second's in the same round. Preparations (moving "
               "the files back, sync) run before each run and are not timed. Runs per size "
               "(warm-up + counted): "
               + ", ".join(f"{n:,}: {schedule(n)[0]} + {schedule(n)[1]}" for n in sizes)
               + "; the comparison with `file -b` is a paired run of its own (pruvo, file) with 1 "
               "warm-up round and half as many counted runs, at least 3. The cold benchmarks drop the page "
               "cache, dentries and inodes (`sync; echo 3 > /proc/sys/vm/drop_caches`) before every run, "
               "with no warm-up rounds, 9 counted runs at 20,000 files and 7 at 100,000 (7 for /U and "
               "moves); `pruvo off` is pruvo with `PRUVO_WARMUP=off`; the cold moves are paired with "
               "the same moves on a warm cache (`pruvo moves warm`, run after the floor's cold run has "
               "read every file in), the ceiling of what reading ahead can give.\n")
    out.append("`/U` and the moves are measured against two floors in one paired run: the plain floor "
               "(`floor --update`, `floor --move`), against which the ratio includes the price of the "
               "safety, and the safe floor (`floor --safe ...`: the same and the calls the safety needs, the "
               "object check, the locks, the destination's check and the moved file's), against which it "
               "is pruvo's own cost; `floor --safe` over `floor` is the price of the safety alone. "
               "pruvo's `/U` reads a file that it writes back without moving its access time (the stamp "
               "sets it), which neither floor does; `floor --safe --update --noatime` does it too, and the ratio "
               "to it (no goal) is pruvo's own cost without that difference.\n")
    out.append("Files: valid GIFs of 30 to 800 bytes whose headers cycle through eight screens "
               "(every mode occurs); names `P0000001.GIF` (upper), `p0000001.gif` (lower), "
               "`holiday-photo-0000001.gif` (long: each shown under an alias), `P0000001.GIF` beside "
               "`p0000001.gif` (pairs: half of the names, the lower-case ones, under an alias).\n")
    out.append("## Results\n")
    out.append("Wall times are medians in ms; user and sys are the medians of the same runs' "
               "user and system CPU times; µs/file is the first command's wall time per file.\n")
    out.append("| benchmark | files | command | wall | user | sys | against | wall | user | sys | ratio "
               "| µs/file | goal | met |")
    out.append("|---|---:|---|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|---|")
    for group, n, what, a_label, a, a_cpu, b_label, b, b_cpu, ratio, goal, met in rows:
        out.append(f"| {what} | {n:,} | {a_label} | {ms(a)} | {ms(a_cpu[0])} | {ms(a_cpu[1])} | {b_label} | "
                   f"{ms(b)} | {ms(b_cpu[0])} | {ms(b_cpu[1])} | {ratio:.3f} | "
                   f"{a / n * 1e6:.1f} | {'' if goal is None else '≤ ' + str(goal)} | "
                   f"{'' if met is None else ('yes' if met else '**no**')} |")
    out.append("")
    if scaling:
        out.append("### Scaling (pruvo)\n")
        out.append("The plain scan's goal is 11 times for ten times the files; the case pairs' is n log n. "
                   "\"plain, beside the pairs\" is the plain scan timed in the case pairs' paired runs: "
                   "the growth that the system calls give by themselves.\n")
        out.append("| names | from | to | median ms | median ms | factor | goal | met |")
        out.append("|---|---:|---:|---:|---:|---:|---:|---|")
        for small, large, a, b, factor, met, names, bound in scaling:
            goal = "" if bound is None else f"≤ {bound:.2f}"
            verdict = "" if met is None else ("yes" if met else "**no**")
            out.append(f"| {names} | {small:,} | {large:,} | {ms(a)} | {ms(b)} | {factor:.2f} | {goal} | {verdict} |")
        out.append("")
    if memory:
        out.append("### Peak memory (`/usr/bin/time -v`, maximum resident set size)\n")
        out.append("| files | names | program | peak kB | peak MiB |")
        out.append("|---:|---|---|---:|---:|")
        for n, style, label, peak_kb in memory:
            out.append(f"| {n:,} | {style} | {label} | {peak_kb} | {peak_kb / 1024:.1f} |")
        out.append("")
    if peers:
        out.append("### Peers (10,000 GIFs, one paired run)\n")
        out.append(f"The same 10,000 files, one paired run of all the commands below in turn (1 warm-up round, "
                   f"{args.runs or 5} counted); each prints a line or more per file. The ratio is the median of "
                   "the rounds' ratios of the peer's wall time to pruvo's.\n")
        out.append("| program | command | median ms | peer / pruvo | version |")
        out.append("|---|---|---:|---:|---|")
        for label, shown, median, ratio, note, version in peers:
            if median is None:
                out.append(f"| {label} | `{shown}` | | {note} | |")
            else:
                out.append(f"| {label} | `{shown}` | {ms(median)} | {ratio:.2f} | {version} |")
        out.append("")
    out.append("## Goals\n")
    for text, met, value in goals:
        out.append(f"- {'met' if met else '**missed**'}: {text} (measured {value:.3f})")
    out.append("")
    out.append("## Command lines\n")
    out.append("As run (environment, arguments, redirections); `PRUVO` unset.\n")
    out.append("```")
    last = None
    for group, n, label, text in commands_used:
        if (group, n) != last:
            out.append(f"# {group}, {n:,} files")
            last = (group, n)
        out.append(text)
    out.append("```")
    out.append(f"\nMeasuring took {elapsed:.0f} s.\n")
    kept = sections_kept_from(args.results)
    with open(args.results, "w") as results:
        results.write("\n".join(out))
        if kept:
            results.write("\n" + kept)


# The sections of RESULTS.md that this script does not write (build times,
# figures of scripts of their own) stay as they stand; the hyperfine
# cross-check is left out, since run.sh appends it anew.
OWN_SECTIONS = ("Machine", "Method", "Results", "Goals", "Command lines", "Cross-check with hyperfine")


def sections_kept_from(path):
    try:
        with open(path) as old:
            text = old.read()
    except FileNotFoundError:
        return ""
    kept = []
    for section in re.split(r"(?m)^(?=## )", text):
        if section.startswith("## ") and not section[3:].startswith(OWN_SECTIONS):
            kept.append(section.rstrip("\n") + "\n")
    return "\n".join(kept)


if __name__ == "__main__":
    main()
