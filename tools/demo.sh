#!/usr/bin/env bash
# Runs the most complete end-to-end paths the system has so far, from the build's bin folder.
set -euo pipefail
bin=$1
cd "$bin"

echo "== The lobby-game link"
echo "A lobby-side program opens its link window and starts a game-side program with"
echo "/Transmittal:<window>; the two exchange link packets across processes."
./linkdemo
echo

echo "== The standard and common controls"
echo "One of each control in a dialog made from a template, with a tab control over a tree and a"
echo "list view whose right button opens a popup menu: a live modal dialog with a display, else"
echo "PNG screenshots of the dialog and of the opened menu."
./controlsdemo "$(pwd)/controls.png" "$(pwd)/controlsmenu.png"
echo

echo "== The chat log's rich edit"
echo "Names as links, coloured, raised and highlighted text, an indented whisper and an embedded"
echo "picture: a live window with a display (a click on a name prints it), else a PNG screenshot."
./richeditdemo "$(pwd)/richedit.png"
echo

echo "== The common controls, common dialogs and the tray"
echo "A tab control, a tree, a list view in report view and its popup menu (right click), buttons"
echo "that open the file and colour dialogs, and a tray icon (its right button opens the menu):"
echo "a live window with a display, else PNG screenshots of the window, the menu, the dialogs, a"
echo "message box and the tray."
./commondemo "$(pwd)"
echo

echo "== The skinned dialog"
echo "The skinned controls dialog: frame, logo, outlined title, title buttons, a layered companion,"
echo "a skinned button and framed panel, skinned edits, combo boxes, a hyperlink, a tab control and"
echo "a splitter, a player list with its skinned header and scroll bars (a column click sorts), a"
echo "skin menu on the right button. Live with a display (drag, hover, maximise, close, drop, drag"
echo "the splitter, scroll; S or the menu changes the skin colour), else screenshots at the default"
echo "skin colour and at a green one."
./skindemo "$(pwd)"
echo

echo "== Faces"
echo "The custom face page with a picture in its crop editor beside views of a system face and of"
echo "the crop at 50 x 50, the face picker and the camera dialog. Live with a display (drag the"
echo "crop frame, turn the picture, load a picture or take a snapshot, click the system face to"
echo "pick another), else screenshots of the three windows."
./facedemo "$(pwd)"
echo

echo "== The views over outside controls"
echo "One window, two views: a gift prop's movie played by the movie control, windowless and"
echo "transparent over the window's chequered background, and the web control in an HTML view"
echo "showing a page the demo serves on 127.0.0.1 (a style sheet, a picture, a table, the session"
echo "cookies the program set, sent back by the browser, and a link to a second page). Live with"
echo "a display (the movie loops, links are followed), else a PNG screenshot."
./viewsdemo "$(pwd)/views.png"
echo "Panekit's views: a web view with its loading animation until the demo site's page completes,"
echo "the Flash view (a layered popup playing the prop's movie once; live it plays again after each"
echo "finish), then the browser dialog and the notice window. Live with a display (the dialog opens"
echo "when the window closes), else screenshots: loading, page, error drawing, dialog, notice."
./paneviewsdemo "$(pwd)"
echo

echo "== The chat log and the emoticons"
echo "Every kind of chat line (entering, leaving, chat to all and to one, emoticons, system, prompt"
echo "and notice lines with their icons, loudspeakers, whispers) with animated emoticons, and the"
echo "emoticon picker: live with a display (the button opens the picker, a pick is chatted, a click"
echo "on a name prints it, the right button opens the menu), else screenshots of the log and picker."
./chatlogdemo "$(pwd)"
echo

echo "== The video chat at the table"
echo "Seat windows of the normal and the small size with the players' test patterns and voice"
echo "meters, an empty seat with its picture for no video, and the enlarged view of one seat; the"
echo "video SDK runs scripted (the demo plays the room). Live with a display (the frames and meters"
echo "move; the buttons toggle video and voice, enlarge, and open the information menu), else"
echo "screenshots of the seats and the enlarged view."
./camlinkdemo "$(pwd)"
echo

echo "== Props"
echo "A room-like window owning the props of a server's list and the loudspeaker dialog: the kind,"
echo "its note, the count the bank pays for in the title, a coloured message and the emoticon picker."
echo "Live with a display (the button opens the dialog, a confirmed loudspeaker is printed), else"
echo "screenshots of the dialog and of it with the picker open."
./trinketrydemo "$(pwd)"
echo

echo "== The prop bar and the buy dialog"
echo "A room's bar and a table's bar over one server list (the table's own gifts, no loudspeakers),"
echo "with scroll buttons, a hand, a hover frame and a name tip over a gift; a click opens the buy"
echo "dialog against an own user with 5 000 in the bank (the table has two free uses left). Live"
echo "with a display (buying for 小红 or 老王 prints the purchase), else screenshots of the bars"
echo "with a gift hovered and of the dialog, with a price and with free uses."
./propbardemo "$(pwd)"
echo

echo "== The user list and the chat target bar"
echo "A room's user list fed by the plaza user manager: the server's columns, status, friend and VIP"
echo "icons, experience icons, level names, the own row on top and VIP rows coloured; the name card"
echo "of the chosen user; the chat target bar above a chat input. Live with a display (a click on a"
echo "row shows the card and makes the user the chat target, the bar's menu offers the earlier"
echo "targets, header clicks sort, scores and statuses change every second), else screenshots of the"
echo "window and of the bar's menu."
./userlistdemo "$(pwd)"
echo

echo "== A request to the logon server"
echo "The platform simulator listens on 127.0.0.1:8131; a mission connects to it through the"
echo "Wirecore socket (the fallback host, as no server list is configured), sends its request"
echo "from the link event and reads the echoed reply."
coproc SIM { exec ./tqsim --data tqsim-demo.txt --watch-stdin; }
sim_pid=$SIM_PID  # bash forgets SIM_PID once the simulator has ended
read -r -u "${SIM[0]}" banner
echo "$banner"
read -r -u "${SIM[0]}" video_banner
echo "$video_banner"
status=0
./missiondemo "hello lobby" || status=$?
echo

echo "== The video chat through the simulator's video relay"
echo "The own seat and the left-hand neighbour's, the neighbour a second game process logged in"
echo "to the same relay: each sees the other's camera (the SDK's test pattern without a camera)."
echo "Live with a display, else a screenshot."
./camlinkdemo "$(pwd)" --relay "${video_banner##*:}" || status=$?
echo

echo "== The bank dialog"
echo "The lobby's bank dialog over a mission to the same simulator, as the demo account: the"
echo "figures, an amount in capital numerals, the soft keyboard, a save with its message box and"
echo "the amount taken back. Live with a display, else screenshots of each step."
./bankdemo "$(pwd)" || status=$?
exec {SIM[1]}>&-
wait "$sim_pid" 2>/dev/null || true
exit $status
