# Ordering the person list and then choosing persons with the mouse, as a person does: a click on a
# title (twice: the other way round), or a click on one title and a Ctrl+click on another; then a
# click, a Ctrl+click and a Shift+click on rows. Ctrl+C copies exactly the persons under those rows;
# a workbook export writes the whole list in its order and leaves the choice alone; Ctrl+D and Yes
# delete exactly the chosen persons with their contacts, activities, bills and bill lines, no one else. Then a double click opens a person's edit dialog, Alt+Q closes it, the pointer wanders over
# the grid without a button, and Ctrl+D deletes the person that was double-clicked.
# Which person a row shows is known from the database's order (the data set orders as ORDER BY does,
# see case 27) and the grid's geometry; what was chosen is read from the clipboard (inspector) and
# from the database (sqlite3).
dir=$(e2e_fresh_copy person-sort-delete)
db="$dir/DataBase/Custom.mdb"

# The clipboard's rows (the titles' line and the footer's empty line dropped); field 1 is the number.
clipboard_codes() {
  "$WINELOADER" "$E2E_INSPECTOR" --clipboard 2>/dev/null | tr -d '\r' | grep -v $'^\t*$' | tail -n +2 | cut -f1 | sort -n
}
# "persons contacts activities bills lines" of the persons whose numbers are in the comma list $1
# (all persons without one).
linked() {
  local in="CustCode in ($1)" text_in="CustCode in ('${1//,/\',\'}')"
  [ -n "$1" ] || { in="1=1"; text_in="1=1"; }
  e2e_sql "$db" "select (select count(*) from custom where $in) || ' ' || (select count(*) from contact where $in)
    || ' ' || (select count(*) from T_Schedule where $text_in) || ' ' || (select count(*) from T_Bill where $in)
    || ' ' || (select count(*) from T_BillDetail where BillCode in (select BillCode from T_Bill where $in))"
}
minus() { paste -d' ' <(tr ' ' '\n' <<<"$1") <(tr ' ' '\n' <<<"$2") | awk '{ printf "%s%d", (NR > 1 ? " " : ""), $1 - $2 }'; }

# Starts the program as Admin and learns where the person grid's rows and titles are.
start() {
  local persons
  persons=$(e2e_sql "$db" "select count(*) from custom")
  e2e_start_as_admin "$dir" || return 1
  e2e_wait_line -s 15 item status "^当前共有 $persons 条个人记录\$" >/dev/null || { e2e_log "the start list is not counted"; return 1; }
  grid=$(e2e_wait_line -f visible window '^TDBGridEh$' '') || { e2e_log "no person grid"; return 1; }
  # Inside the 2-pixel frame: the indicator column (11 pixels and its line), then the columns with
  # the widths of T_FieldShow and a line each; the title row (21 pixels), then data rows of 18, and
  # at the bottom the footer row (18) and the horizontal scroll bar.
  read -r gx gy gw gh <<<"$(printf '%s\n' "$grid" | cut -f4-7 | tr '\t' ' ')"
  gx=$((gx + 2)); gy=$((gy + 2))
  row=18; title_y=$((gy + 6)); code_x=$((gx + 40))
  rows_shown=$(((gh - 4 - 21 - 18 - 17) / row))
  sleep 1
}
row_y() { echo $((gy + 21 + ($1 - 1) * row + row / 2)); }
title_x() {
  e2e_sql "$db" "select Field, Width from T_FieldShow where TableName = 'custom' and show = 1 order by ShowID" |
    awk -F'|' -v f="$1" -v x=$((gx + 12)) 'tolower($1) == tolower(f) { print x + int($2 / 2); exit } { x += $2 + 1 }'
}
click_row() { e2e_click_at "$code_x" "$(row_y "$1")"; }
click_title() {
  local x
  x=$(title_x "$1")
  [ -n "$x" ] && [ "$x" -lt $((gx + gw - 20)) ] || { e2e_log "the title of $1 is not on the screen"; return 1; }
  e2e_click_at "$x" "$title_y"
}
# The start-list row (1 first) of the person with number $1: the start list is in the table's order.
start_row() { e2e_sql "$db" "select count(*) from custom where CustID <= (select CustID from custom where CustCode = $1)"; }

# The grid's menu, opened by a right click on row $2 (a chosen one: the choice stays), "导出数据" >
# "导出个人为Excel文件": the workbook holds every listed person in the list's order ($1), and the
# choice is as it was.
export_workbook() {
  local order=$1 file="$dir/ordered.xls" target expected written
  rm -f "$file"
  e2e_click_at "$code_x" "$(row_y "$2")" 3
  e2e_wait_line -f visible window '^#32768$' '' >/dev/null || { e2e_log "a right click on the grid opens no menu"; return 1; }
  e2e_key Up Right
  e2e_key Down Return
  e2e_wait_gone -f visible window '^#32768$' '' || { e2e_log "the menu stays"; return 1; }
  e2e_wait_line -s 15 -f visible window '^#32770$' '' >/dev/null || { e2e_log "no save dialog"; return 1; }
  sleep 1
  target="Z:$(printf '%s' "$dir/ordered" | tr '/' '\\')"
  e2e_type "$target"
  e2e_key Return
  e2e_wait_line -s 20 window '' '已建立，是否打开文件？$' >/dev/null || { e2e_log "no question whether to open the workbook"; return 1; }
  e2e_key Escape
  e2e_wait_gone -s 10 window '' '已建立，是否打开文件？$' || { e2e_log "the question stays"; return 1; }
  [ -f "$file" ] || { e2e_log "no workbook $file"; return 1; }
  expected=$(e2e_sql "$db" "select CustCode from custom order by $order" | paste -sd' ')
  # The numbers of the rows between the titles and the footer row.
  written=$(/usr/bin/python3 - "$file" <<'PY'
import sys
import xlrd
sheet = xlrd.open_workbook(sys.argv[1], logfile=open('/dev/null', 'w')).sheet_by_index(0)
print(' '.join(str(int(float(sheet.cell_value(r, 0)))) for r in range(1, sheet.nrows - 1)))
PY
)
  [ "$written" = "$expected" ] || { e2e_log "written:  $written"; e2e_log "expected: $expected"
    e2e_log "the workbook does not hold the list in its order"; return 1; }
}

# Chooses rows of the ordered list with a click on $1, a Ctrl+click on $2 and a Shift+click on $3;
# ORDER is the database's order of the list. Then Ctrl+C must copy, and Ctrl+D with Yes delete,
# exactly the persons of rows $1, $2 .. $3.
choose_copy_delete() {
  local first=$1 ctrl=$2 shift_row=$3 order=$4 name=$5 chosen before_all before_theirs left
  chosen=$( (e2e_sql "$db" "select CustCode from custom order by $order limit 1 offset $((first - 1))"
            e2e_sql "$db" "select CustCode from custom order by $order limit $((shift_row - ctrl + 1)) offset $((ctrl - 1))") | sort -n)
  [ "$shift_row" -lt "$rows_shown" ] || { e2e_log "row $shift_row is not on the screen ($rows_shown rows)"; return 1; }
  click_row "$first"
  xdotool keydown ctrl
  click_row "$ctrl"
  xdotool keyup ctrl
  xdotool keydown shift
  click_row "$shift_row"
  xdotool keyup shift
  sleep 0.3
  e2e_shot "$name-1-chosen"
  e2e_key ctrl+c
  sleep 0.5
  [ "$(clipboard_codes)" = "$chosen" ] || {
    e2e_log "copied:   $(clipboard_codes | tr '\n' ' ')"; e2e_log "expected: $(tr '\n' ' ' <<<"$chosen")"
    e2e_log "Ctrl+C does not copy the chosen persons"; return 1; }
  # (After the export's question the keyboard is not the grid's until a click; Ctrl+D is the window's.)
  if [ "${6:-}" = export ]; then export_workbook "$order" "$first" || return 1; fi
  local list
  list=$(paste -sd, <<<"$chosen")
  before_all=$(linked "")
  before_theirs=$(linked "$list")
  e2e_key ctrl+d
  e2e_wait_window '^警告$' >/dev/null || { e2e_log "Ctrl+D asks nothing"; return 1; }
  e2e_shot "$name-2-asked"
  e2e_key Return
  local deadline=$((SECONDS + 15))
  while [ $SECONDS -le $deadline ] && [ "$(linked "$list")" != "0 0 0 0 0" ]; do sleep 0.3; done
  e2e_shot "$name-3-deleted"
  [ "$(linked "$list")" = "0 0 0 0 0" ] || { e2e_log "the chosen persons $list are not all gone: $(linked "$list")"; return 1; }
  left=$(linked "")
  [ "$left" = "$(minus "$before_all" "$before_theirs")" ] || {
    e2e_log "before $before_all, theirs $before_theirs, left $left"; e2e_log "other persons lost rows"; return 1; }
  e2e_log "$name: deleted $list with their rows ($before_theirs)"
}

# ---- One title, clicked twice (descending age); the first person of that order was current on its
# row of the start list, so the ordered list shows from its first person.
start || { e2e_fail "cannot start"; return 1; }
oldest=$(e2e_sql "$db" "select CustCode from custom order by MainContact desc, CustID limit 1")
k=$(start_row "$oldest")
[ "$k" -lt "$rows_shown" ] || { e2e_fail "the first person of the order is not on the screen (row $k of $rows_shown)"; return 1; }
click_row "$k"
click_title MainContact || { e2e_fail "no age title"; return 1; }
# Two clicks, not a double click (that edits the current person, as on a row).
sleep 0.8
click_title MainContact
sleep 0.3
e2e_shot a-0-ordered
choose_copy_delete 3 6 10 "MainContact desc, CustID" a || { e2e_fail "one title"; return 1; }
e2e_key alt+F4
e2e_wait_exit 20 || { e2e_fail "the program still runs after closing the main window"; return 1; }

# ---- Two titles: category, then (Ctrl) number. The first person of that order is the start list's first.
start || { e2e_fail "cannot start again"; return 1; }
click_title Category || { e2e_fail "no category title"; return 1; }
xdotool keydown ctrl
click_title CustCode || { xdotool keyup ctrl; e2e_fail "no number title"; return 1; }
xdotool keyup ctrl
sleep 0.3
e2e_shot b-0-ordered
first=$(e2e_sql "$db" "select CustCode from custom order by Category, CustCode limit 1")
[ "$(start_row "$first")" = 1 ] || { e2e_fail "the data changed: $first is not the start list's first"; return 1; }
choose_copy_delete 2 4 7 "Category, CustCode" b export || { e2e_fail "two titles"; return 1; }

# ---- A double click edits the person on row 3; Alt+Q closes; the pointer wanders over the grid
# without a button; Ctrl+D deletes the person that was edited, and no one else.
sleep 1
xdotool mousemove "$code_x" "$(row_y 3)" click --repeat 2 --delay 80 1
dialog=$(e2e_wait_line window '' '^编辑个人信息$') || { e2e_fail "a double click opens no edit dialog"; return 1; }
root=$(e2e_field "$dialog" 2)
sleep 0.5
edited=""
while IFS= read -r text; do
  [ -n "$text" ] || continue
  code=$(e2e_sql "$db" "select CustCode from custom where Company = '${text//\'/\'\'}'")
  [ -n "$code" ] && { edited=$code; break; }
done < <(e2e_inspect | e2e_match -r "$root" window '^TEdit$' '' | cut -f11)
[ -n "$edited" ] || { e2e_fail "the edit dialog shows no person's name"; return 1; }
e2e_shot c-1-edit-dialog
e2e_key alt+q
e2e_wait_gone window '' '^编辑个人信息$' || { e2e_fail "Alt+Q does not close the edit dialog"; return 1; }
for r in 6 9 1 5; do
  xdotool mousemove "$code_x" "$(row_y "$r")"
  sleep 0.2
done
e2e_shot c-2-pointer-moved
before_all=$(linked "")
before_theirs=$(linked "$edited")
e2e_key ctrl+d
e2e_wait_window '^警告$' >/dev/null || { e2e_fail "Ctrl+D asks nothing after the dialog"; return 1; }
e2e_key Return
deadline=$((SECONDS + 15))
while [ $SECONDS -le $deadline ] && [ "$(linked "")" = "$before_all" ]; do sleep 0.3; done
e2e_shot c-3-deleted
[ "$(linked "$edited")" = "0 0 0 0 0" ] || { e2e_fail "the edited person $edited is still there"; return 1; }
[ "$(linked "")" = "$(minus "$before_all" "$before_theirs")" ] || { e2e_fail "persons other than $edited lost rows"; return 1; }
e2e_log "double click, Alt+Q, pointer moved: deleted $edited alone"

e2e_key alt+F4
e2e_wait_exit 20 || { e2e_fail "the program still runs after closing the main window"; return 1; }
[ "$E2E_EXIT" = 0 ] || { e2e_fail "the program ended with code $E2E_EXIT"; return 1; }
