#!/bin/sh
# Runs a command as a job of its own in the terminal's foreground, as a shell with job control
# runs one, while this process stands in the terminal's foreground and takes Ctrl-C; elsewhere
# (no terminal, a background job, Ctrl-C ignored) the command simply runs in its place.
#   tools/foreground-job.sh command [argument...]
# The recipes of `make run` and `make demo` run their scripts so: a terminal's Ctrl-C then reaches
# the script and its programs alone, never make, which would die of it once the recipe ended
# whatever the recipe's status, so make ends with the script's status (0). Ctrl-Z stops the job
# and make together, as before; SIGTERM and SIGHUP sent to this process reach the job too.
# The terminal's calls come from Perl's POSIX module (perl-base, on every Debian system).
exec perl -mPOSIX -e '
  my @command = @ARGV;
  my $tty;
  my $foreground = ($SIG{INT} // "") ne "IGNORE" && open($tty, "+<", "/dev/tty")
                   && POSIX::tcgetpgrp(fileno $tty) == getpgrp;
  unless ($foreground) { exec { $command[0] } @command or die "$command[0]: $!\n" }
  $SIG{TTOU} = "IGNORE";  # a process outside the foreground may then hand the terminal over
  my $job = fork // die "fork: $!\n";
  if ($job == 0) {
    setpgrp(0, 0);
    POSIX::tcsetpgrp(fileno $tty, $$);
    $SIG{TTOU} = "DEFAULT";
    exec { $command[0] } @command or POSIX::_exit(127);
  }
  setpgrp($job, $job);  # both sides, whichever runs first
  POSIX::tcsetpgrp(fileno $tty, $job);
  $SIG{$_} = sub { kill $_[0], -$job } for qw(TERM HUP);
  while (waitpid($job, POSIX::WUNTRACED) == $job && POSIX::WIFSTOPPED(${^CHILD_ERROR_NATIVE})) {
    # Ctrl-Z stopped the job: make stops with it, and a later fg gives the job the terminal again.
    POSIX::tcsetpgrp(fileno $tty, getpgrp);
    kill "TSTP", -getpgrp;
    POSIX::tcsetpgrp(fileno $tty, $job) if POSIX::tcgetpgrp(fileno $tty) == getpgrp;
    kill "CONT", -$job;
  }
  my $status = $?;
  POSIX::tcsetpgrp(fileno $tty, getpgrp);
  exit($status & 127 ? 128 + ($status & 127) : $status >> 8);
' -- "$@"
