# Every dialog a person opens from the person window is wholly in the skin: the add dialog, the
# combined search, the category editor, the column chooser, the e-mail export and a message box
# (the delete question). In a screenshot of each, the client area shows the skin's face colour and
# no patch of the system's own face colour. The screenshots are kept.
dir=$(e2e_fresh_copy skinned-dialogs)
e2e_start_as_admin "$dir" || { e2e_fail "no logged-in main window"; return 1; }
grid=$(e2e_wait_line -s 15 -f visible window '^TDBGridEh$' '') || { e2e_fail "no person grid"; return 1; }

skin_face='#EEF1F5'                    # the calm skin's ButtonFace
system_faces='#F0F0F0|#F5F5F5|#D4D0C8' # the system's face colours (Wine's and the classic one)

# Checks the client area of the top-level window LINE (inside the skinned frame) in a screenshot
# kept as NAME: at least a quarter of it in the skin's face colour, less than PERCENT (1) in a
# system face. Speed buttons keep the system's look (the program's skin leaves them out).
check_face() {
  local line=$1 name=$2 percent=${3:-1} x y w h shot histogram total face system
  x=$(($(e2e_field "$line" 4) + 4)) y=$(($(e2e_field "$line" 5) + 26))
  w=$(($(e2e_field "$line" 6) - 8)) h=$(($(e2e_field "$line" 7) - 30))
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ "$w" -gt 20 ] && [ "$h" -gt 20 ] || { e2e_log "$name: no area ($x $y $w $h)"; return 1; }
  shot="$E2E_ARTIFACTS/$E2E_CASE-$name.png"
  import -window root -crop "${w}x${h}+$x+$y" +repage "$shot" 2>/dev/null
  histogram=$(convert "$shot" -format %c histogram:info:- 2>/dev/null)
  total=$((w * h))
  face=$(printf '%s\n' "$histogram" | grep -i "$skin_face" | awk -F: '{ s += $1 } END { print s + 0 }')
  system=$(printf '%s\n' "$histogram" | grep -E -i "$system_faces" | awk -F: '{ s += $1 } END { print s + 0 }')
  e2e_log "$name: $face of $total pixels in the skin's face, $system in a system face"
  [ $((face * 4)) -ge "$total" ] || { e2e_log "$name: too little of the skin's face"; return 1; }
  [ $((system * 100)) -lt $((total * percent)) ] || { e2e_log "$name: a patch of the system's face"; return 1; }
}

# Opens the grid's menu with a right click and picks its entry after DOWNS presses of Down.
grid_menu() {
  local downs=$1 i
  read -r x y <<<"$(e2e_centre "$grid")"
  xdotool mousemove "$x" "$y" click 3
  sleep 0.5
  for ((i = 0; i < downs; i++)); do e2e_key Down; done
  e2e_shot "menu-$downs"
  e2e_key Return
}

# The add dialog (Ctrl+A), closed with Alt+Q.
e2e_key ctrl+a
dialog=$(e2e_wait_line window '' '^新增个人信息$') || { e2e_fail "Ctrl+A opens no person dialog"; return 1; }
sleep 1
check_face "$dialog" 1-add-dialog || { e2e_fail "the add dialog is not wholly skinned"; return 1; }
# Its four combo boxes show their values without being focused.
for value in '^金牛座 ?$' '^B型$' '^女$' '^硕士$'; do
  e2e_wait_line -r "$(e2e_field "$dialog" 2)" window '^TComboBox$' "$value" >/dev/null || { e2e_fail "no combo box holds $value"; return 1; }
done
e2e_key alt+q
e2e_wait_gone window '' '^新增个人信息$' || { e2e_fail "Alt+Q does not close the add dialog"; return 1; }

# The combined search, from the tool bar, closed with Alt+Q.
button=$(e2e_wait_line -s 15 item toolbar '^个人组合查询$') || { e2e_fail "no tool bar button for the search"; return 1; }
e2e_click_line "$button"
dialog=$(e2e_wait_line window '' '^个人组合查询$') || { e2e_fail "no combined search dialog"; return 1; }
sleep 1
check_face "$dialog" 2-combined-search || { e2e_fail "the combined search is not wholly skinned"; return 1; }
e2e_key alt+q
e2e_wait_gone window '' '^个人组合查询$' || { e2e_fail "Alt+Q does not close the combined search"; return 1; }

# The category editor, from the tool bar, closed with Esc.
button=$(e2e_wait_line -s 15 item toolbar '^个人类别管理$') || { e2e_fail "no tool bar button for the categories"; return 1; }
e2e_click_line "$button"
dialog=$(e2e_wait_line window '' '^个人分类$') || { e2e_fail "no category dialog"; return 1; }
sleep 1
check_face "$dialog" 3-category-editor || { e2e_fail "the category editor is not wholly skinned"; return 1; }
e2e_key Escape
e2e_wait_gone window '' '^个人分类$' || { e2e_fail "Esc does not close the category dialog"; return 1; }

# The column chooser: the grid's menu, its sixth entry; closed with Esc.
grid_menu 6
dialog=$(e2e_wait_line -f visible window '' '^选择显示的字段$') || { e2e_fail "the grid's menu opens no column chooser"; return 1; }
sleep 1
check_face "$dialog" 4-column-chooser 3 || { e2e_fail "the column chooser is not wholly skinned"; return 1; }
e2e_key Escape
e2e_wait_gone -f visible window '' '^选择显示的字段$' || { e2e_fail "Esc does not close the column chooser"; return 1; }

# The e-mail export: the grid's menu, the eighth entry's first sub-entry; closed with Alt+F4.
read -r x y <<<"$(e2e_centre "$grid")"
xdotool mousemove "$x" "$y" click 3
sleep 0.5
for i in 1 2 3 4 5 6 7 8; do e2e_key Down; done
e2e_key Right
e2e_key Return
dialog=$(e2e_wait_line -f visible window '' '^导出客户电子信箱$') || { e2e_fail "the grid's menu opens no e-mail export"; return 1; }
sleep 1
check_face "$dialog" 5-email-export || { e2e_fail "the e-mail export is not wholly skinned"; return 1; }
e2e_key alt+F4
e2e_wait_gone -f visible window '' '^导出客户电子信箱$' || { e2e_fail "Alt+F4 does not close the e-mail export"; return 1; }

# A message box of the system: the delete question, answered No.
e2e_click_line "$grid"
e2e_key ctrl+d
box=$(e2e_wait_line window '^#32770$' '^警告$') || { e2e_fail "Ctrl+D asks nothing"; return 1; }
sleep 1
check_face "$box" 6-message-box || { e2e_fail "the message box is not wholly skinned"; return 1; }
e2e_key n
e2e_wait_gone window '^#32770$' '^警告$' || { e2e_fail "the delete question does not go"; return 1; }
