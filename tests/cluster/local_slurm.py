"""A single-node Slurm of its own in a temporary folder, for tests.

    with LocalSlurm(folder) as slurm:
        job = slurm.submit(["--array=0-3", script, ...])
        slurm.wait_done(job, timeout=60)

It starts a munged with its own key, socket, pid, log and seed files, then a
slurmctld and a slurmd from a slurm.conf of its own (ports of its own,
proctrack/linuxproc, task/none, no accounting), each in the foreground as a
child of this process, and ends exactly those by process id. Every wait is
bounded. The client commands (sbatch, squeue, scontrol, scancel) get the
configuration through SLURM_CONF.
"""

import os
import shutil
import signal
import socket
import subprocess
import time

DAEMONS = ("munged", "slurmctld", "slurmd")
CLIENTS = ("sbatch", "squeue", "scontrol", "scancel")


def missing_programs():
    """The programs a local Slurm needs that are not installed."""
    found = []
    for name in DAEMONS + CLIENTS:
        if not (shutil.which(name) or os.path.exists(os.path.join("/usr/sbin", name))):
            found.append(name)
    return found


def program(name):
    return shutil.which(name) or os.path.join("/usr/sbin", name)


def free_ports(count):
    """Ports free on the loopback address now (each bound once, then let go)."""
    sockets = []
    try:
        for _ in range(count):
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            sockets.append(s)
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


class SlurmError(RuntimeError):
    pass


class LocalSlurm:
    NODE = "harkwave-node"
    PARTITION = "harkwave"

    def __init__(self, folder, cpus=4):
        self.folder = os.path.abspath(folder)
        self.cpus = cpus
        self.children = []  # (name, Popen), in start order
        self.env = dict(os.environ, SLURM_CONF=os.path.join(self.folder, "slurm.conf"))
        for variable in list(self.env):
            if variable.startswith(("SLURM_", "SBATCH_", "SQUEUE_")) and variable != "SLURM_CONF":
                del self.env[variable]  # a Slurm around this test must not leak in

    # --- start and stop -------------------------------------------------
    def __enter__(self):
        try:
            self._start_munge()
            self._write_config()
            self._start("slurmctld", [program("slurmctld"), "-D", "-i", "-f", self.config])
            self._wait_for(self._controller_answers, 30, "slurmctld to answer")
            self._start("slurmd", [program("slurmd"), "-D", "-f", self.config, "-N", self.NODE])
            self._wait_for(self._node_idle, 30, "the node to be idle")
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        """Ends the daemons this cluster started, newest first, by process id."""
        for name, child in reversed(self.children):
            if child.poll() is None:
                child.send_signal(signal.SIGTERM)
                try:
                    child.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait(timeout=10)
        self.children = []

    def _start(self, name, command):
        log = open(os.path.join(self.folder, name + ".out"), "wb")
        child = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                 env=self.env, cwd=self.folder)
        log.close()
        self.children.append((name, child))
        return child

    def _start_munge(self):
        munge = os.path.join(self.folder, "munge")
        os.makedirs(munge, exist_ok=True)
        os.chmod(self.folder, 0o755)  # the socket's folder must be searchable by all
        os.chmod(munge, 0o755)
        key = os.path.join(munge, "munge.key")
        with open(key, "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(key, 0o400)
        self.munge_socket = os.path.join(munge, "munge.socket")
        self._start("munged", [program("munged"), "--foreground", "--force", "--key-file", key,
                               "--socket", self.munge_socket, "--pid-file", os.path.join(munge, "munged.pid"),
                               "--log-file", os.path.join(munge, "munged.log"),
                               "--seed-file", os.path.join(munge, "munged.seed")])
        self._wait_for(lambda: os.path.exists(self.munge_socket), 15, "munged's socket")

    def _write_config(self):
        self.config = os.path.join(self.folder, "slurm.conf")
        for sub in ("state", "spool", "jobs"):
            os.makedirs(os.path.join(self.folder, sub), exist_ok=True)
        controller_port, node_port = free_ports(2)
        user = os.environ.get("USER") or __import__("pwd").getpwuid(os.getuid()).pw_name
        host = socket.gethostname().split(".")[0]
        lines = [
            "ClusterName=harkwave-test",
            f"SlurmctldHost={host}(127.0.0.1)",
            f"SlurmctldPort={controller_port}",
            f"SlurmdPort={node_port}",
            f"SlurmUser={user}",
            f"SlurmdUser={user}",
            "AuthType=auth/munge",
            "CredType=cred/munge",
            f"AuthInfo=socket={self.munge_socket}",
            f"StateSaveLocation={self.folder}/state",
            f"SlurmdSpoolDir={self.folder}/spool",
            f"SlurmctldPidFile={self.folder}/slurmctld.pid",
            f"SlurmdPidFile={self.folder}/slurmd.pid",
            f"SlurmctldLogFile={self.folder}/slurmctld.log",
            f"SlurmdLogFile={self.folder}/slurmd.log",
            "ProctrackType=proctrack/linuxproc",
            "TaskPlugin=task/none",
            "JobAcctGatherType=jobacct_gather/none",
            "AccountingStorageType=accounting_storage/none",
            "JobCompType=jobcomp/none",
            "SchedulerType=sched/builtin",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_CPU",
            "SlurmdParameters=config_overrides",
            "ReturnToService=2",
            "MpiDefault=none",
            "KillWait=2",
            "MinJobAge=300",
            "SlurmctldTimeout=30",
            "SlurmdTimeout=30",
            "InactiveLimit=0",
            "Waittime=0",
            "SchedulerParameters=sched_interval=1",
            f"NodeName={self.NODE} NodeHostname={host} NodeAddr=127.0.0.1 CPUs={self.cpus} RealMemory=1000 State=UNKNOWN",
            f"PartitionName={self.PARTITION} Nodes={self.NODE} Default=YES MaxTime=10 State=UP",
        ]
        with open(self.config, "w") as f:
            f.write("\n".join(lines) + "\n")

    # --- waiting ----------------------------------------------------------
    def _check_daemons(self):
        for name, child in self.children:
            if child.poll() is not None:
                raise SlurmError(f"{name} ended with status {child.returncode}:\n" + self.logs())

    def _wait_for(self, condition, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self._check_daemons()
            if condition():
                return
            time.sleep(0.2)
        raise SlurmError(f"gave up waiting {timeout} s for {what}\n" + self.logs())

    def _controller_answers(self):
        return self.run(["scontrol", "ping"], check=False).returncode == 0

    def _node_idle(self):
        p = self.run(["scontrol", "show", "node", self.NODE], check=False)
        return p.returncode == 0 and "State=IDLE" in p.stdout

    def logs(self):
        text = []
        for name in ("slurmctld.log", "slurmd.log", "munge/munged.log", "munged.out", "slurmctld.out", "slurmd.out"):
            path = os.path.join(self.folder, name)
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    text.append(f"--- {name} (last lines)\n" + "".join(f.readlines()[-15:]))
        return "\n".join(text)

    # --- the client commands -------------------------------------------
    def run(self, command, check=True, timeout=30):
        p = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and p.returncode != 0:
            raise SlurmError(f"{' '.join(command)} exited {p.returncode}:\n{p.stdout}{p.stderr}")
        return p

    def submit(self, arguments, cwd=None):
        """sbatch --parsable ARGUMENTS: the job id."""
        p = subprocess.run(["sbatch", "--parsable", f"--chdir={cwd or self.folder}"] + arguments, env=self.env,
                           capture_output=True, text=True, timeout=30)
        if p.returncode != 0:
            raise SlurmError(f"sbatch exited {p.returncode}:\n{p.stdout}{p.stderr}")
        return p.stdout.strip().split(";")[0]

    def task_states(self, job):
        """{array task id: state} from scontrol, finished tasks included."""
        p = self.run(["scontrol", "-o", "show", "job", job], check=False)
        states = {}
        for line in p.stdout.splitlines():
            fields = dict(item.split("=", 1) for item in line.split() if "=" in item)
            if "ArrayTaskId" in fields and fields["ArrayTaskId"].isdigit():
                states[int(fields["ArrayTaskId"])] = (fields.get("JobState"), fields.get("ExitCode"))
        return states

    def wait_until(self, condition, timeout, what):
        self._wait_for(condition, timeout, what)

    def wait_done(self, job, count, timeout):
        """Waits until all `count` tasks of the job are over; their states."""
        over = ("COMPLETED", "FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL", "OUT_OF_MEMORY", "BOOT_FAIL", "PREEMPTED")
        result = {}

        def done():
            result.clear()
            result.update(self.task_states(job))
            return len(result) == count and all(state in over for state, _ in result.values())

        self._wait_for(done, timeout, f"the {count} tasks of job {job}")
        return dict(result)
