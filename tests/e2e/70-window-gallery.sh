# Every window a person meets, photographed for a person to look at (nothing is compared pixel by
# pixel): the login, the main and person windows, the menus with a highlighted item, the system
# menu, the add and edit dialogs (twice, half a second apart: the caret on and off; the memo with
# three lines typed), a message box,
# the e-mail export after it ran. Each picture is cropped to its window, small details enlarged; the
# pictures of each screen size have their own folder (artifacts/1280x800/, artifacts/1024x768/), so
# runs at both sizes keep their pictures side by side.
# What it checks is only that each window comes.
dir=$(e2e_fresh_copy window-gallery)
caption=$(e2e_sql "$dir/DataBase/Custom.mdb" "select SoftName || Version from T_SoftInfo order by ID limit 1")
screen=$(xdotool getdisplaygeometry | tr ' ' 'x')
gallery="$E2E_ARTIFACTS/$screen"
mkdir -p "$gallery"
rm -f "$gallery/$E2E_CASE"-*

# Saves the screen rectangle of inspector LINE (or "X Y W H") as NAME, enlarged by SCALE percent.
gallery_shot() {
  local name=$1 line=$2 scale=${3:-100} x y w h
  if [[ $line == *$'\t'* ]]; then
    x=$(e2e_field "$line" 4) y=$(e2e_field "$line" 5) w=$(e2e_field "$line" 6) h=$(e2e_field "$line" 7)
  else
    read -r x y w h <<<"$line"
  fi
  [ "$x" -ge 0 ] || { w=$((w + x)); x=0; }
  [ "$y" -ge 0 ] || { h=$((h + y)); y=0; }
  import -window root -crop "${w}x${h}+$x+$y" +repage png:- 2>/dev/null |
    convert - -filter point -resize "${scale}%" "$gallery/$E2E_CASE-$name.png" 2>/dev/null
}

# The visible menu window (the newest when several are open).
gallery_menu() { e2e_wait_line -f visible window '^#32768$' '' | tail -1; }

e2e_start "$dir"
e2e_wait_window '^登录$' >/dev/null || { e2e_fail "no login dialog"; return 1; }
sleep 0.5
gallery_shot 01-login "$(e2e_wait_line window '' '^登录$')"
e2e_choose_operator 0 || { e2e_fail "cannot choose the operator"; return 1; }
e2e_key Return
e2e_wait_window "^${caption}( - \[个人信息\])?\$" >/dev/null || { e2e_fail "no main window"; return 1; }
grid=$(e2e_wait_line -s 15 -f visible window '^TDBGridEh$' '') || { e2e_fail "no person grid"; return 1; }
main=$(e2e_wait_line window '' "^${caption}") || return 1
sleep 1
gallery_shot 02-main "$main"
read -r mx my mw mh <<<"$(printf '%s\n' "$main" | cut -f4-7 | tr '\t' ' ')"
gallery_shot 03-caption-buttons "$((mx + mw - 90)) $((my < 0 ? 0 : my)) 90 30" 600
gallery_shot 04-status-right "$((mx + mw - 260)) $((my + mh - 30)) 260 30" 300
gallery_shot 05-toolbar "$((mx < 0 ? 0 : mx)) $((my + 20)) 520 60" 200

# The tool button's drop-down, its second item highlighted with the keyboard.
button=$(e2e_wait_line item toolbar '^个人管理') || { e2e_fail "no tool button 个人管理"; return 1; }
read -r _ y <<<"$(e2e_centre "$button")"
e2e_click_at $(($(e2e_field "$button" 4) + $(e2e_field "$button" 6) - 5)) "$y"
menu=$(gallery_menu) || { e2e_fail "the drop-down arrow opens no menu"; return 1; }
e2e_key Down
sleep 0.3
gallery_shot 10-toolbar-menu "$menu" 300
e2e_key Escape
e2e_wait_gone -f visible window '^#32768$' '' || return 1

# The grid's menu: separators, an item highlighted, then the submenu.
e2e_click_line "$grid" 3
menu=$(gallery_menu) || { e2e_fail "a right click on the grid opens no menu"; return 1; }
e2e_key Down Down
sleep 0.3
gallery_shot 11-grid-menu "$menu" 300
e2e_key Up Up Up Right
sleep 0.5
read -r gx gy _ <<<"$(printf '%s\n' "$menu" | cut -f4,5 | tr '\t' ' ')"
gallery_shot 12-grid-submenu "$gx $gy 420 $(($(e2e_field "$menu" 7) + 10))" 200
e2e_key Escape Escape
e2e_wait_gone -f visible window '^#32768$' '' || return 1

# The system menu of the main window.
e2e_key alt+space
menu=$(gallery_menu) || { e2e_fail "Alt+Space opens no system menu"; return 1; }
e2e_key Down
sleep 0.3
gallery_shot 13-system-menu "$menu" 300
e2e_key Escape
e2e_wait_gone -f visible window '^#32768$' '' || return 1

# The add dialog, the caret on and off: the focused field enlarged at two moments.
e2e_key ctrl+a
dialog=$(e2e_wait_line window '' '^新增个人信息$') || { e2e_fail "Ctrl+A opens no person dialog"; return 1; }
sleep 0.5
gallery_shot 20-add "$(e2e_wait_line window '' '^新增个人信息$')"
field=$(e2e_wait_line -r "$(e2e_field "$dialog" 2)" -f focused window '' '') || true
if [ -n "$field" ]; then
  for moment in a b c; do
    gallery_shot "21-add-caret-$moment" "$field" 400
    sleep 0.3
  done
fi
# The memo with three lines typed: two of them show.
memo=$(e2e_wait_line -r "$(e2e_field "$dialog" 2)" window '^TMemo$' '') || { e2e_fail "no memo"; return 1; }
e2e_click_line "$memo"
e2e_type "line 1, zhengxy@example.cn"
e2e_key Return
e2e_type "line 2, 0571-88160017"
e2e_key Return
e2e_type "line 3"
e2e_key ctrl+Home
sleep 0.3
gallery_shot 23-add-memo "$memo" 200
e2e_key alt+q
e2e_wait_gone window '' '^新增个人信息$' || { e2e_fail "Alt+Q does not close the add dialog"; return 1; }

# The edit dialog of the current person.
e2e_click_line "$grid"
e2e_key ctrl+e
e2e_wait_line window '' '^编辑个人信息$' >/dev/null || { e2e_fail "Ctrl+E opens no edit dialog"; return 1; }
sleep 0.5
gallery_shot 22-edit "$(e2e_wait_line window '' '^编辑个人信息$')"
e2e_key Escape
e2e_wait_gone -s 3 window '' '^编辑个人信息$' || { e2e_key alt+q; e2e_wait_gone window '' '^编辑个人信息$' || return 1; }

# The delete question, answered No.
e2e_key ctrl+d
box=$(e2e_wait_line -f visible window '^#32770$' '') || { e2e_fail "Ctrl+D asks nothing"; return 1; }
sleep 0.3
gallery_shot 30-message-box "$box" 200
e2e_key Escape
e2e_wait_gone -f visible window '^#32770$' '' || return 1

# The e-mail export after 开始: its caption carries the count.
e2e_click_line "$grid" 3
gallery_menu >/dev/null || return 1
e2e_key Up Right Return
email=$(e2e_wait_line window '' '^导出客户电子信箱') || { e2e_fail "no e-mail export dialog"; return 1; }
sleep 0.5
gallery_shot 40-email-before "$(e2e_wait_line window '' '^导出客户电子信箱')"
start=$(e2e_wait_line -r "$(e2e_field "$email" 2)" window '' '^开始') || { e2e_fail "no 开始"; return 1; }
e2e_click_line "$start"
e2e_wait_line window '' '^导出客户电子信箱\(' >/dev/null || { e2e_fail "the caption shows no count"; return 1; }
sleep 1
gallery_shot 41-email-after "$(e2e_wait_line window '' '^导出客户电子信箱')"
import -window root "$gallery/$E2E_CASE-42-screen-after-email.png" 2>/dev/null
