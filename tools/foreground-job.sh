#!/bin/sh
# Runs a command as a job of its own (a process group), as a shell with job control runs one, and
# ends it when the process that started it ends. The recipes of `make run` and `make demo` exec
# this, so that make is that process.
#   tools/foreground-job.sh command [argument...]
# In a terminal's foreground (Ctrl-C not ignored) the job takes the terminal: a terminal's Ctrl-C
# reaches the script and its programs alone, never make, which would die of it once the recipe
# ended whatever the recipe's status, so make ends with the script's status (0). Ctrl-Z stops the
# job and make together.
# SIGTERM, SIGHUP and SIGINT sent to this process reach the job. Make passes SIGTERM on, but on
# SIGHUP or SIGINT it only waits for its recipe, and after SIGKILL it is gone: so the job also gets
# SIGTERM once make no longer catches one of those signals (it is ending of it; /proc shows what a
# process catches) or is gone, as a look every 0.2 s finds. Make then ends of its signal.
# The terminal's calls come from Perl's POSIX module (perl-base, on every Debian system).
exec perl -mPOSIX -e '
  my @command = @ARGV;
  my $starter = getppid;
  my $stopSignals = (1 << 0) | (1 << 1) | (1 << 14);  # SIGHUP, SIGINT, SIGTERM in /proc status masks
  sub caught {
    open(my $status, "<", "/proc/$starter/status") or return 0;
    while (<$status>) { return hex $1 if /^SigCgt:\s*(\w+)/ }
    return 0;
  }
  my $caughtAtStart = caught() & $stopSignals;
  my $tty;
  my $foreground = ($SIG{INT} // "") ne "IGNORE" && open($tty, "+<", "/dev/tty")
                   && POSIX::tcgetpgrp(fileno $tty) == getpgrp;
  $SIG{TTOU} = "IGNORE";  # a process outside the foreground may then hand the terminal over
  my $job = fork // die "fork: $!\n";
  if ($job == 0) {
    setpgrp(0, 0);
    POSIX::tcsetpgrp(fileno $tty, $$) if $foreground;
    $SIG{TTOU} = "DEFAULT";
    exec { $command[0] } @command or POSIX::_exit(127);
  }
  setpgrp($job, $job);  # both sides, whichever runs first
  POSIX::tcsetpgrp(fileno $tty, $job) if $foreground;
  # One stop: the scripts end every program on the first; make may be found ending of the signal
  # it passed on.
  my $stopped;
  my $stop = sub { kill $_[0], -$job unless $stopped++ };
  for my $signal (qw(TERM HUP INT)) { $SIG{$signal} = $stop unless ($SIG{$signal} // "") eq "IGNORE" }
  while (1) {
    my $ended = waitpid($job, POSIX::WNOHANG | ($foreground ? POSIX::WUNTRACED : 0));
    if ($ended == $job && POSIX::WIFSTOPPED(${^CHILD_ERROR_NATIVE})) {
      # Ctrl-Z stopped the job: make stops with it, and a later fg gives the job the terminal again.
      POSIX::tcsetpgrp(fileno $tty, getpgrp);
      kill "TSTP", -getpgrp;
      POSIX::tcsetpgrp(fileno $tty, $job) if POSIX::tcgetpgrp(fileno $tty) == getpgrp;
      kill "CONT", -$job;
      next;
    }
    last if $ended != 0;
    $stop->("TERM") if getppid != $starter || (caught() & $caughtAtStart) != $caughtAtStart;
    select(undef, undef, undef, 0.2);
  }
  my $status = $?;
  POSIX::tcsetpgrp(fileno $tty, getpgrp) if $foreground;
  exit($status & 127 ? 128 + ($status & 127) : $status >> 8);
' -- "$@"
