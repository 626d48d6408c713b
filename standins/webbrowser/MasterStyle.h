// The control's own style sheet under every page: how HTML's elements show before a page's
// styles say otherwise.
#pragma once

namespace webbrowser {

// Rules of equal weight resolve by order here: the shared `margin: 1.12em 0` also zeroes the left
// and right margins, so the 40px indents of blockquote and the lists must stay below it or they
// vanish. Nested lists lose only their top and bottom margins, so a second-level list still starts
// 80px in. Sizes in em follow the element's own font: with PageView's default of 16, h1 is 32px
// with margins of about 21px. The pointer cursor on `a` matters beyond looks, since
// PageView::overLink() compares the cursor name with "pointer"; the bare `a` selector also covers
// anchors without an href.
inline constexpr const char* kMasterStyle = R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4,
h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, nav, section, article,
aside, main, figure, figcaption { display: block; }
head, script, style, title, meta, link, noscript, template, base { display: none; }
body { margin: 8px; color: black; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold; }
h4, p, blockquote, ul, fieldset, form, ol, dl, dir, menu { margin: 1.12em 0; }
h4 { font-weight: bold; }
h5 { font-size: .83em; margin: 1.5em 0; font-weight: bold; }
h6 { font-size: .75em; margin: 1.67em 0; font-weight: bold; }
blockquote { margin-left: 40px; margin-right: 40px; }
b, strong, th { font-weight: bold; }
i, cite, em, var, address { font-style: italic; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre; }
big { font-size: 1.17em; }
small, sub, sup { font-size: .83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
s, strike, del { text-decoration: line-through; }
u, ins { text-decoration: underline; }
center { text-align: center; }
hr { border: 1px inset gray; margin: .5em auto; }
ol, ul, dir, menu, dd { margin-left: 40px; }
ol { list-style-type: decimal; }
ul { list-style-type: disc; }
ol ul, ul ol, ul ul, ol ol { margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
a:link, a:visited, a { color: #0000EE; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; vertical-align: inherit; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
br { display: block; }
input, select, textarea, button { display: inline-block; border: 1px solid gray; padding: 1px 2px; }
)css";

}  // namespace webbrowser
