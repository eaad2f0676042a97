# Makes an edit script that gives every control of every panel a value of
# its own, so that a value taken back from the wrong control, or through a
# record laid out wrongly, shows in the saved block: the lines of a script
# that opens the panels (the second file) with, after each of its panel
# lines, one set line for each control that panel's dump (the first file)
# lists. Controls with an event handler (the launchers, the file buttons)
# are left alone, since editing one raises its event.
#
#   awk -f every-control.awk all-panels.dump all-panels.txt >every-control.txt
function quoted(line) { # the first quoted text of the line, quotes and escapes kept
  match(line, /"([^"\\]|\\.)*"/)
  return substr(line, RSTART, RLENGTH)
}
NR == FNR && /^panel / { title = quoted($0); next }
NR == FNR && / handler$/ { next }
NR == FNR {
  label = quoted($0)
  n = ++seen[title, label]
  k++
  if ($2 == "NumControl") value = 1000 + k
  else if ($2 == "FloatControl") value = k + 0.375
  else if ($2 == "MiniRGBControl") value = (3 * k) % 256 " " (3 * k + 1) % 256 " " (3 * k + 2) % 256
  else if ($2 == "BoolButtonControl") value = k
  else if ($2 == "ChoiceControl" || $2 == "PopupControl") value = k % 2
  else if ($2 == "LWListControl") value = k % 4 == 0 ? "none" : 20 + k % 4
  else next
  sets[title] = sets[title] "  set " label "#" n " " value "\n"
  next
}
/^#/ { next } # the opening script's own comments do not describe this one
{ print }
/^ *panel / { printf "%s", sets[quoted($0)] }
