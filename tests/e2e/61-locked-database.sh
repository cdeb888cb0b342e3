# A database held by another program (a backup, a database browser: BEGIN EXCLUSIVE in the sqlite3
# shell): Ctrl+E waits a moment, then says in Chinese that the file is in use and opens no half-empty
# dialog; a delete says it failed and why, and the list stays whole (a click on it shows no error).
# Once the other program lets go, the edit dialog shows the person, and every table is as it was.
dir=$(e2e_fresh_copy locked-database)
db="$dir/DataBase/Custom.mdb"
caption=$(e2e_sql "$db" "select SoftName || Version from T_SoftInfo order by ID limit 1")
all=$(e2e_sql "$db" "select count(*) from custom")
e2e_start "$dir"
e2e_wait_window '^登录$' >/dev/null || { e2e_fail "no login dialog"; return 1; }
e2e_choose_operator 0 || { e2e_fail "cannot choose the operator"; return 1; }
e2e_key Return
e2e_wait_window "^${caption}( - \[个人信息\])?\$" >/dev/null || { e2e_fail "no main window"; return 1; }
grid=$(e2e_wait_line -s 15 -f visible window '^TDBGridEh$' '') || { e2e_fail "no person grid"; return 1; }
e2e_wait_line -s 15 item status "^当前共有 [0-9]+ 条个人记录\$" >/dev/null || { e2e_fail "no person count"; return 1; }
listed=$(e2e_wait_line item status "^当前共有 [0-9]+ 条个人记录\$" | cut -f11)
sleep 1
before=$(e2e_sql "$db" ".sha3sum")

# The other program takes the file.
fifo="$E2E_WORK/locked-database.fifo"
rm -f "$fifo" "$E2E_WORK/locked-database.out"
mkfifo "$fifo"
sqlite3 "$db" <"$fifo" >"$E2E_WORK/locked-database.out" 2>&1 &
locker=$!
exec 7>"$fifo"
echo "BEGIN EXCLUSIVE; select 'locked';" >&7
for _ in $(seq 1 50); do grep -q locked "$E2E_WORK/locked-database.out" && break; sleep 0.1; done
grep -q locked "$E2E_WORK/locked-database.out" || { e2e_fail "the shell cannot take the lock"; exec 7>&-; return 1; }
release() { printf "ROLLBACK;\n.quit\n" >&7 2>/dev/null; exec 7>&-; wait "$locker" 2>/dev/null; rm -f "$fifo"; }

e2e_key ctrl+e
box=$(e2e_wait_line -s 20 window '^Static$' '正被其他程序使用') || { e2e_fail "Ctrl+E says nothing about the lock"; release; return 1; }
e2e_shot 1-edit-in-use
e2e_key Return
e2e_wait_gone window '^Static$' '正被其他程序使用' || { e2e_fail "the message stays"; release; return 1; }
e2e_wait_gone -s 5 window '' '^编辑个人信息$' || { e2e_fail "the edit dialog stays open without its person"; release; return 1; }

e2e_key ctrl+d
e2e_wait_line -s 10 window '^Static$' '确定要删除' >/dev/null || { e2e_fail "Ctrl+D asks nothing"; release; return 1; }
e2e_key Return
box=$(e2e_wait_line -s 20 window '^Static$' '删除记录失败') || { e2e_fail "the failed delete is not told"; release; return 1; }
case "$(e2e_field "$box" 11)" in
  *正被其他程序使用*) ;;
  *) e2e_fail "the delete's message gives no reason: $(e2e_field "$box" 11)"; release; return 1 ;;
esac
e2e_shot 2-delete-in-use
e2e_key Return
e2e_wait_gone window '^Static$' '删除记录失败' || { e2e_fail "the message stays"; release; return 1; }
# The list is whole: the same count, its titles, and a click shows no error.
e2e_wait_line item status "^${listed}\$" >/dev/null || { e2e_fail "the person count changed"; release; return 1; }
read -r gx gy <<<"$(printf '%s\n' "$grid" | cut -f4-5 | tr '\t' ' ')"
e2e_click_at $((gx + 60)) $((gy + 21 + 18 + 9))
sleep 1
[ -z "$(e2e_inspect | e2e_match window '^Static$' '.')" ] || { e2e_fail "a click on the list shows a message"; release; return 1; }
e2e_shot 3-list-whole

release
[ "$(e2e_sql "$db" ".sha3sum")" = "$before" ] || { e2e_fail "the database changed"; return 1; }
[ "$(e2e_sql "$db" "select count(*) from custom")" = "$all" ] || { e2e_fail "persons are gone"; return 1; }

# With the file free again the edit dialog shows the person (the system may take a moment to see
# the other program's lock gone: an in-use message is answered and the command tried again).
dialog=""
for _ in 1 2 3; do
  e2e_key ctrl+e
  dialog=$(e2e_wait_line -s 15 window '' '^编辑个人信息$|正被其他程序使用') || break
  case "$dialog" in *正被其他程序使用*) e2e_log "still in use"; e2e_key Return; sleep 3; dialog="" ;; *) break ;; esac
done
[ -n "$dialog" ] || { e2e_fail "Ctrl+E opens no dialog once the file is free"; return 1; }
root=$(e2e_field "$dialog" 2)
e2e_wait_line -r "$root" window '^TEdit$' '^[0-9]+$' >/dev/null || { e2e_fail "the dialog shows no person number"; return 1; }
e2e_shot 4-edit-after-lock
e2e_key alt+q
e2e_wait_gone window '' '^编辑个人信息$' || { e2e_fail "Alt+Q does not close the dialog"; return 1; }
[ "$(e2e_sql "$db" ".sha3sum")" = "$before" ] || { e2e_fail "closing the edit dialog changed the database"; return 1; }
e2e_key alt+F4
e2e_wait_exit 20 || { e2e_fail "the program still runs after closing the main window"; return 1; }
[ "$E2E_EXIT" = 0 ] || { e2e_fail "the program ended with code $E2E_EXIT"; return 1; }
