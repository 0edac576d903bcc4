#!/bin/sh
# sysop.sh - the job of the driver done the way a sysop would script it:
# sh and awk, reading the same control file and transfer log.
#
#   sysop.sh TASK        (started in the node's directory, like the driver)
#
# It writes the same send list, engine arguments, result file and
# activity-log lines as zapta8k-g for a well-formed request (one keyword
# and its values a line), runs ./vizave.com the same way, removes the same
# files and exits 0 once a transfer log was turned into a result file. It
# takes the line rate from the control file: a line that is not a terminal
# gives the driver the same value. It is the fair alternative, written
# without waste: two awk runs, one rm at each end, the clock read by awk.
task=$1
nn=$(printf '%02d' "$task")
ctl=EZapta$nn.ctl
lst=EZapta$nn.lst
res=EZapta$nn.log
xfer=xfer$nn.log

rm -f "$lst" "$xfer" "$res"

# The control file: the five Modem values (hexadecimal), the paths, and
# the entries; after a first Send every entry's name goes into the list.
eval "$(awk -v lst="$lst" '
function hex(text,   i, value) {
  value = 0
  text = tolower(text)
  for (i = 1; i <= length(text); i++)
    value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
  return value
}
{ sub(/\r$/, "") }
tolower($1) == "modem" && !modem { modem = 1; port = hex($2); rate = hex($3); link = hex($6); next }
tolower($1) == "log" && !logpath { logpath = $2; next }
tolower($1) == "uploads" && !up { up = $2; next }
(tolower($1) == "send" || tolower($1) == "get") {
  if (dir == "") dir = tolower($1)
  if (dir == "send") printf "%s\r\n", $2 > lst
}
END {
  printf "port=%d rate=%d link=%d logpath=%s up=%s dir=%s\n", port, rate, link, logpath, up, dir
}' "$ctl")"

tail="p$port s$rate L$xfer"
[ "$link" != "$rate" ] && tail="$tail u$link c l"
case $dir in
  send) tail="$tail smb f @$PWD/$lst" ;;
  get) tail="$tail rmb f $up." ;;
esac

# shellcheck disable=SC2086 # the tail is split into arguments on purpose
./vizave.com $tail
status=$?

# The transfer log: a result line per completed file, an activity line per
# record.
if [ -f "$xfer" ]; then
  awk -v res="$res" -v logpath="$logpath" -v dir="$dir" '
  BEGIN {
    text["E"] = " (aborted)"; text["X"] = " (aborted)"; text["L"] = " (CD low)"
    text["Q"] = " (leech)"; text["R"] = " (rec'"'"'d)"; text["S"] = " (sent)"
    printf "" > res
  }
  {
    sub(/\r$/, "")
    status = toupper(substr($0, 1, 1))
    name = $11
    if (status != "X" && status != "L" && status != "E") {
      if (dir == "send") printf "Sent %s %d\r\n", name, $2 > res
      else if (dir == "get") printf "Got %s %d\r\n", name, $2 > res
      else printf " %d\r\n", $2 > res
    }
    line = "= " strftime("%d %b %H:%M:%S") " OPUS "
    if (dir == "send") line = line "DL-Zapta8K " name
    else if (dir == "get") line = line "UL-Zapta8K " (status == "X" ? "" : name)
    line = line (status in text ? text[status] : " " status)
    printf "%s\r\n", line >> logpath
  }' "$xfer"
  status=0
fi

rm -f "$xfer" "$lst"
exit $status
