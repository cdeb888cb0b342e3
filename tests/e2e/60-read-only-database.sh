# A database that cannot be written (a folder copied from a CD, a locked-down office PC): the person
# is typed in as usual; the save says in one Chinese message what is wrong with the database file and
# that nothing was saved; Alt+Q closes the dialog, the program goes on with its list, and every table
# of the database is as it was. For an unprivileged user the file is made read-only; the
# administrator writes such a file all the same, so for them the file's folder refuses the journal
# the write needs (a folder holds its name).
dir=$(e2e_fresh_copy read-only-database)
db="$dir/DataBase/Custom.mdb"
caption=$(e2e_sql "$db" "select SoftName || Version from T_SoftInfo order by ID limit 1")
all=$(e2e_sql "$db" "select count(*) from custom")
before=$(e2e_sql "$db" ".sha3sum")
if [ "$(id -u)" = 0 ]; then
  mkdir "$db-journal"
  cause='所在的文件夹不能写入'
else
  chmod a-w "$db"
  cause='是只读的'
fi

e2e_start "$dir"
e2e_wait_window '^登录$' >/dev/null || { e2e_fail "no login dialog"; return 1; }
e2e_choose_operator 0 || { e2e_fail "cannot choose the operator"; return 1; }
e2e_key Return
e2e_wait_window "^${caption}( - \[个人信息\])?\$" >/dev/null || { e2e_fail "no main window"; return 1; }
e2e_wait_line -s 15 -f visible window '^TDBGridEh$' '' >/dev/null || { e2e_fail "no person grid"; return 1; }
e2e_shot 1-listed

e2e_key ctrl+a
dialog=$(e2e_wait_line window '' '^新增个人信息$') || { e2e_fail "Ctrl+A opens no person dialog"; return 1; }
root=$(e2e_field "$dialog" 2)
e2e_wait_line -r "$root" -f focused window '^TEdit$' '^$' >/dev/null || { e2e_fail "the name field has no focus"; return 1; }
e2e_type "ReadOnly Person"
e2e_key alt+s
box=$(e2e_wait_line -s 20 window '^Static$' "$cause") || { e2e_fail "the save says nothing about the database file"; return 1; }
case "$(e2e_field "$box" 11)" in
  *"$(basename "$db")"*"这次操作没有完成"*) ;;
  *) e2e_fail "the message does not name the file and what was not done: $(e2e_field "$box" 11)"; return 1 ;;
esac
e2e_shot 2-cannot-write-message
e2e_key Return
e2e_wait_gone window '^Static$' "$cause" || { e2e_fail "the message stays"; return 1; }
e2e_key alt+q
e2e_wait_gone window '' '^新增个人信息$' || { e2e_fail "Alt+Q does not close the dialog"; return 1; }
e2e_wait_line item status "^当前共有 $all 条个人记录\$" >/dev/null || { e2e_fail "the person list is not whole"; return 1; }
e2e_shot 3-closed

chmod u+w "$db"
rmdir "$db-journal" 2>/dev/null
[ "$(e2e_sql "$db" ".sha3sum")" = "$before" ] || { e2e_fail "the database changed"; return 1; }
[ "$(e2e_sql "$db" "pragma integrity_check")" = ok ] || { e2e_fail "the database is damaged"; return 1; }
e2e_key alt+F4
e2e_wait_exit 20 || { e2e_fail "the program still runs after closing the main window"; return 1; }
[ "$E2E_EXIT" = 0 ] || { e2e_fail "the program ended with code $E2E_EXIT"; return 1; }
