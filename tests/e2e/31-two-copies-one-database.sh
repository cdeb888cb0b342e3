# Two copies of the program on one database (started from the same folder), as two operators work:
# copy B lists the persons; copy A renames 李娜 and deletes 陈静, then ends. B, whose list is older,
# edits 李娜's address: the save is refused with a message naming her, the database keeps A's name,
# and the dialog shows her as stored; typed again, B's address is saved beside A's name. A second A
# then changes 赵磊; B's delete of 赵磊 (its list read before) says the other operator changed him,
# deletes nothing, and the list is read again. The database is read with sqlite3, the windows with the
# inspector.
dir=$(e2e_fresh_copy two-copies)
db="$dir/DataBase/Custom.mdb"
caption=$(e2e_sql "$db" "select SoftName || Version from T_SoftInfo order by ID limit 1")
address=$(e2e_sql "$db" "select address from custom where CustCode = 3")
order=$(e2e_sql "$db" "select group_concat(Company, ',') from (select Company from custom order by CustID limit 6)")
[ "$order" = "张伟,王芳,李娜,刘洋,陈静,赵磊" ] || { e2e_fail "the shipped persons are not in the expected order ($order)"; return 1; }
[ -n "$address" ] || { e2e_fail "李娜 has no address"; return 1; }

copy_a=""
copy_b=""
# Whatever happens, both copies end.
trap 'E2E_PID=$copy_a; e2e_stop; E2E_PID=$copy_b; e2e_stop' EXIT

# The main windows of the program now shown (one handle a line).
main_windows() { e2e_inspect | awk -F'\t' -v c="$caption" '$1 == "window" && $9 == "0" && index($11, c) == 1 { print $2 }'; }

# Starts a copy in the folder (its process in E2E_PID), logs Admin in and waits for its main
# window, whose handle goes to MAIN.
start_copy() {
  local name=$1 before line deadline
  MAIN=""
  before=$(main_windows)
  (cd "$dir" && exec "$WINELOADER" ./Vestrel.exe >"$E2E_ARTIFACTS/$E2E_CASE-$name.log" 2>&1) &
  E2E_PID=$!
  e2e_wait_window '^登录$' >/dev/null || { e2e_log "copy $name shows no login dialog"; return 1; }
  e2e_choose_operator 0 || return 1
  e2e_key Return
  deadline=$((SECONDS + 30))
  while [ $SECONDS -le $deadline ]; do
    line=$(main_windows | grep -vxF -- "${before:-none}" | head -1)
    [ -n "$line" ] && { MAIN=$line; return 0; }
    sleep 0.3
  done
  e2e_log "copy $name shows no main window"
  return 1
}

# The centre of row $2 (1 first) of the person grid of main window $1.
grid_of() { e2e_wait_line -s 15 -r "$1" -f visible window '^TDBGridEh$' ''; }
# True once main window $1 is the active window (its copy gets the keys).
is_active() { e2e_inspect | awk -F'\t' -v h="$1" '$1 == "window" && $2 == h && $8 ~ /(^|,)active(,|$)/ { f = 1 } END { exit !f }'; }
# Clicks the row and waits until the copy is active (Wine activates the other process's window a
# moment after the click); clicks again when it does not become active.
click_row() {
  local grid gx gy try deadline
  grid=$(grid_of "$1") || return 1
  read -r gx gy <<<"$(printf '%s\n' "$grid" | cut -f4-5 | tr '\t' ' ')"
  for try in 1 2 3; do
    e2e_click_at $((gx + 2 + 40)) $((gy + 2 + 21 + ($2 - 1) * 18 + 9))
    deadline=$((SECONDS + 3))
    while [ $SECONDS -le $deadline ]; do
      is_active "$1" && return 0
      sleep 0.2
    done
  done
  e2e_log "the copy of window $1 does not become active"
  return 1
}
# Makes row $2 of main window $1's grid the current one with the keys (Ctrl+Home, then Down), after a
# click on the row when the copy is not the active one yet: two copies' windows lie on top of each
# other, and which one a click reaches is up to the display, not to the program.
choose_row() {
  is_active "$1" || click_row "$1" "$2" || return 1
  e2e_key ctrl+Home
  local i
  for ((i = 1; i < $2; i++)); do e2e_key Down; done
}
# Clicks the edit field showing exactly $2 in the dialog $1, goes to its end and types $3.
append_to_field() {
  local field
  field=$(e2e_wait_line -r "$1" window '^TEdit$' "^$2\$") || return 1
  e2e_click_line "$field"
  e2e_key End
  e2e_type "$3"
  e2e_wait_line -s 5 -r "$1" window '^TEdit$' "^$2$3\$" >/dev/null
}
# Waits up to 15 s until the database answers $2 to $1.
wait_db() {
  local deadline=$((SECONDS + 15)) got
  while [ $SECONDS -le $deadline ]; do
    got=$(e2e_sql "$db" "$1")
    [ "$got" = "$2" ] && return 0
    sleep 0.3
  done
  e2e_log "the database answers \"$got\", not \"$2\", to: $1"
  return 1
}
# Ends the copy whose main window is $1 (its process is E2E_PID, the last copy left): a click on its
# status bar makes it the active window, then Alt+F4.
end_copy() {
  local panel try
  for try in 1 2; do
    panel=$(e2e_wait_line -r "$1" item status '^当前共有') || return 1
    e2e_click_line "$panel"
    is_active "$1" || sleep 1
    e2e_key alt+F4
    e2e_wait_exit 10 && return 0
  done
  e2e_log "a copy still runs after Alt+F4"
  return 1
}

all=$(e2e_sql "$db" "select count(*) from custom")
start_copy B || { e2e_fail "copy B does not start"; return 1; }
main_b=$MAIN
copy_b=$E2E_PID
e2e_wait_line -s 15 -r "$main_b" item status "^当前共有 $all 条个人记录\$" >/dev/null || { e2e_fail "B's list is not counted"; return 1; }

# ---- A renames 李娜 (row 3) and deletes 陈静 (row 5), then ends ------------------------------------
start_copy A || { e2e_fail "copy A does not start"; return 1; }
main_a=$MAIN
copy_a=$E2E_PID
choose_row "$main_a" 3 || { e2e_fail "A shows no person grid"; return 1; }
e2e_key ctrl+e
dialog=$(e2e_wait_line window '' '^编辑个人信息$') || { e2e_fail "A's Ctrl+E opens no dialog"; return 1; }
droot=$(e2e_field "$dialog" 2)
append_to_field "$droot" '李娜' 'A1' || { e2e_fail "A cannot type the new name"; return 1; }
e2e_key alt+s
wait_db "select Company from custom where CustCode = 3" '李娜A1' || { e2e_fail "A's rename is not saved"; return 1; }
e2e_key alt+q
e2e_wait_gone window '' '^编辑个人信息$' || { e2e_fail "Alt+Q does not close A's dialog"; return 1; }
choose_row "$main_a" 5 || { e2e_fail "A cannot choose 陈静"; return 1; }
e2e_key ctrl+d
e2e_wait_window '^警告$' >/dev/null || { e2e_fail "A's Ctrl+D asks nothing"; return 1; }
e2e_key Return
wait_db "select count(*) from custom where CustCode = 5" 0 || { e2e_fail "A's delete of 陈静 is not done"; return 1; }
e2e_shot 1-A-done
# A's operator is done: its changes are in the file, its process ends.
e2e_stop
copy_a=""

# ---- B, its list older than A's changes, edits 李娜's address --------------------------------------
E2E_PID=$copy_b
choose_row "$main_b" 3 || { e2e_fail "B shows no person grid"; return 1; }
e2e_key ctrl+e
dialog=$(e2e_wait_line window '' '^编辑个人信息$') || { e2e_fail "B's Ctrl+E opens no dialog"; return 1; }
droot=$(e2e_field "$dialog" 2)
e2e_wait_line -r "$droot" window '^TEdit$' '^李娜$' >/dev/null || { e2e_fail "B's dialog does not show B's list's 李娜"; return 1; }
append_to_field "$droot" "$address" 'B2' || { e2e_fail "B cannot type the address"; return 1; }
e2e_key alt+s
e2e_wait_line window '' '^个人“李娜 .3.”已被其他操作员修改，您的修改没有保存。' >/dev/null ||
  { e2e_fail "B's stale save is not refused with a message naming 李娜"; return 1; }
e2e_shot 2-B-told
[ "$(e2e_sql "$db" "select Company || '|' || address from custom where CustCode = 3")" = "李娜A1|$address" ] ||
  { e2e_fail "B's stale save changed the database"; return 1; }
e2e_key Return
e2e_wait_line -r "$droot" window '^TEdit$' '^李娜A1$' >/dev/null || { e2e_fail "B's dialog does not show 李娜 as stored"; return 1; }
e2e_wait_line -r "$droot" window '^TEdit$' "^$address\$" >/dev/null || { e2e_fail "B's dialog keeps the refused address"; return 1; }
e2e_wait_line -r "$main_b" item status "^当前共有 $((all - 1)) 条个人记录\$" >/dev/null ||
  { e2e_fail "B's list is not read again after the refusal"; return 1; }
e2e_shot 3-B-reloaded
append_to_field "$droot" "$address" 'B2' || { e2e_fail "B cannot type the address again"; return 1; }
e2e_key alt+s
wait_db "select Company || '|' || address from custom where CustCode = 3" "李娜A1|${address}B2" ||
  { e2e_fail "B's second save does not keep A's name beside B's address"; return 1; }
e2e_key alt+q
e2e_wait_gone window '' '^编辑个人信息$' || { e2e_fail "Alt+Q does not close B's dialog"; return 1; }
e2e_shot 4-B-saved

# ---- A second A changes 赵磊 (now row 5); B deletes him from its older list --------------------------
all=$(e2e_sql "$db" "select count(*) from custom")
linked_before=$(e2e_sql "$db" "select (select count(*) from contact) || ' ' || (select count(*) from T_Schedule) || ' ' ||
  (select count(*) from T_Bill) || ' ' || (select count(*) from T_BillDetail)")
start_copy A2 || { e2e_fail "the second copy A does not start"; return 1; }
main_a=$MAIN
copy_a=$E2E_PID
choose_row "$main_a" 5 || { e2e_fail "A cannot choose 赵磊"; return 1; }
e2e_key ctrl+e
dialog=$(e2e_wait_line window '' '^编辑个人信息$') || { e2e_fail "A's Ctrl+E opens no dialog"; return 1; }
droot=$(e2e_field "$dialog" 2)
append_to_field "$droot" '赵磊' 'A3' || { e2e_fail "A cannot type the new name"; return 1; }
e2e_key alt+s
wait_db "select count(*) from custom where Company = '赵磊A3'" 1 || { e2e_fail "A's rename of 赵磊 is not saved"; return 1; }
e2e_key alt+q
e2e_wait_gone window '' '^编辑个人信息$' || { e2e_fail "Alt+Q does not close A's dialog"; return 1; }
e2e_stop
copy_a=""

E2E_PID=$copy_b
choose_row "$main_b" 5 || { e2e_fail "B cannot choose 赵磊"; return 1; }
e2e_key ctrl+d
e2e_wait_window '^警告$' >/dev/null || { e2e_fail "B's Ctrl+D asks nothing"; return 1; }
e2e_key Return
e2e_wait_line window '' '^删除记录失败!' >/dev/null || { e2e_fail "B's stale delete says nothing"; return 1; }
e2e_wait_line window '' '这个人已被其他操作员修改，没有删除。' >/dev/null || { e2e_fail "B's failed delete does not say why"; return 1; }
# Behind the message the list already shows 赵磊 as stored.
e2e_wait_line -r "$main_b" item status "^当前共有 $all 条个人记录\$" >/dev/null || { e2e_fail "B's list is not counted behind the message"; return 1; }
e2e_shot 5-B-delete-refused
e2e_key Return
[ "$(e2e_sql "$db" "select count(*) from custom")" = "$all" ] || { e2e_fail "B's stale delete deleted a person"; return 1; }
[ "$(e2e_sql "$db" "select (select count(*) from contact) || ' ' || (select count(*) from T_Schedule) || ' ' ||
  (select count(*) from T_Bill) || ' ' || (select count(*) from T_BillDetail)")" = "$linked_before" ] ||
  { e2e_fail "B's stale delete deleted linked rows"; return 1; }
e2e_wait_line -r "$main_b" item status "^当前共有 $all 条个人记录\$" >/dev/null || { e2e_fail "B's list is not counted after the refusal"; return 1; }
e2e_shot 6-B-list-read-again
[ "$(e2e_sql "$db" "pragma integrity_check")" = ok ] || { e2e_fail "the database is damaged"; return 1; }

end_copy "$main_b" || { e2e_fail "copy B does not end"; return 1; }
copy_b=""
[ "$E2E_EXIT" = 0 ] || { e2e_fail "copy B ended with code $E2E_EXIT"; return 1; }
