# After a message box or a dialog started from the person grid the keys go to the grid again: Delete
# asks, 否 keeps the person and leaves the grid focused, so the next Delete asks again; Ctrl+A's
# dialog closed with Esc gives the grid back as well; then Down moves to the next person and Delete
# with 是 deletes exactly that one. The focus is read with the inspector, the database with sqlite3.
dir=$(e2e_fresh_copy grid-keys-after-dialogs)
db="$dir/DataBase/Custom.mdb"
all=$(e2e_sql "$db" "select count(*) from custom")
[ -n "$all" ] && [ "$all" -ge 3 ] && [ "$all" -le 100 ] || { e2e_fail "the shipped data needs 3 to 100 persons ($all)"; return 1; }
second=$(e2e_sql "$db" "select CustCode from custom order by CustID limit 1 offset 1")

e2e_start_as_admin "$dir" || { e2e_fail "no main window"; return 1; }
grid=$(e2e_wait_line -s 15 -f visible window '^TDBGridEh$' '') || { e2e_fail "no person grid"; return 1; }
grid_focused() { e2e_wait_line -s 5 -f focused window '^TDBGridEh$' '' >/dev/null; }

# Inside the 2-pixel frame: the title row (21 pixels), then data rows of 18.
read -r gx gy <<<"$(printf '%s\n' "$grid" | cut -f4-5 | tr '\t' ' ')"
e2e_click_at $((gx + 2 + 40)) $((gy + 2 + 21 + 9))
grid_focused || { e2e_fail "a click into the grid gives it no focus"; return 1; }

for round in 1 2; do
  e2e_key Delete
  e2e_wait_window '^警告$' 10 >/dev/null || { e2e_fail "Delete asks nothing (round $round)"; return 1; }
  e2e_shot "$round-asked"
  e2e_key n
  e2e_wait_no_window '^警告$' || { e2e_fail "否 does not close the question"; return 1; }
  grid_focused || { e2e_fail "after 否 the grid has no focus (round $round)"; return 1; }
done
[ "$(e2e_sql "$db" "select count(*) from custom")" = "$all" ] || { e2e_fail "否 deleted a person"; return 1; }

e2e_key ctrl+a
e2e_wait_window '^新增个人信息$' 10 >/dev/null || { e2e_fail "Ctrl+A opens no dialog"; return 1; }
e2e_shot 3-add-dialog
e2e_key Escape
e2e_wait_no_window '^新增个人信息$' || { e2e_fail "Esc does not close the add dialog"; return 1; }
grid_focused || { e2e_fail "after the add dialog the grid has no focus"; return 1; }

e2e_key Down
e2e_key Delete
e2e_wait_window '^警告$' 10 >/dev/null || { e2e_fail "Delete after Down asks nothing"; return 1; }
e2e_key y
deadline=$((SECONDS + 15))
left=$all
while [ $SECONDS -le $deadline ]; do
  left=$(e2e_sql "$db" "select count(*) from custom")
  [ "$left" != "$all" ] && break
  sleep 0.3
done
e2e_shot 4-deleted
[ "$left" = $((all - 1)) ] || { e2e_fail "$((all - left)) persons deleted instead of 1"; return 1; }
[ "$(e2e_sql "$db" "select count(*) from custom where CustCode=$second")" = 0 ] ||
  { e2e_fail "Down then Delete did not take the second person ($second)"; return 1; }
e2e_wait_line item status "^当前共有 $((all - 1)) 条个人记录\$" >/dev/null ||
  { e2e_fail "the count does not follow the delete"; return 1; }

e2e_key alt+F4
e2e_wait_exit 20 || { e2e_fail "the program still runs after closing the main window"; return 1; }
[ "$E2E_EXIT" = 0 ] || { e2e_fail "the program ended with code $E2E_EXIT"; return 1; }
