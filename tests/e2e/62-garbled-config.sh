# A garbled Config.ini (bytes of no text, a half line, a section without its end): every key takes its
# default, so the program opens its own database, the login offers the operators with none chosen,
# and the person window lists the persons. Nothing is lost from the file's place: the login writes
# the chosen operator back into it.
dir=$(e2e_fresh_copy garbled-config)
db="$dir/DataBase/Custom.mdb"
caption=$(e2e_sql "$db" "select SoftName || Version from T_SoftInfo order by ID limit 1")
printf '\xff\xfe\x00\x01garbage\r\n[Config\r\nDBConn\r\n=\x80\x81\r\n[login]\r\nusername=abc\r\n\x00\x00' >"$dir/Config.ini"
e2e_start "$dir"
e2e_wait_window '^登录$' >/dev/null || { e2e_fail "no login dialog after a garbled Config.ini"; return 1; }
e2e_shot 1-login
e2e_choose_operator 0 || { e2e_fail "cannot choose the operator"; return 1; }
e2e_key Return
e2e_wait_window "^${caption}( - \[个人信息\])?\$" >/dev/null || { e2e_fail "no main window"; return 1; }
e2e_wait_line -s 15 -f visible window '^TDBGridEh$' '' >/dev/null || { e2e_fail "no person grid"; return 1; }
e2e_wait_line -s 15 item status "^当前共有 [0-9]+ 条个人记录\$" >/dev/null || { e2e_fail "no person count"; return 1; }
[ -z "$(e2e_inspect | e2e_match window '^Static$' '.')" ] || { e2e_fail "a message is shown"; return 1; }
e2e_shot 2-listed
# The garbled lines stay as they were; the login section now holds the chosen operator.
tr -d '\r' <"$dir/Config.ini" | grep -aqx 'username=0' || { e2e_fail "the chosen operator is not remembered"; return 1; }
e2e_key alt+F4
e2e_wait_exit 20 || { e2e_fail "the program still runs after closing the main window"; return 1; }
[ "$E2E_EXIT" = 0 ] || { e2e_fail "the program ended with code $E2E_EXIT"; return 1; }
