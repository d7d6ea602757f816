
cd /tmp/ab
path /x
  /a b c d &| > x
