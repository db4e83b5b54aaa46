#pragma once

// The element names the tree construction tells apart, and what it needs to know of them.

#include <cstdint>
#include <string_view>

namespace tagwright::markup::detail {

enum class Tag : std::uint8_t {
  Unknown, A, Address, AnnotationXml, Applet, Area, Article, Aside, B, Base, Basefont, Bgsound,
  Big, Blockquote, Body, Br, Button, Caption, Center, Code, Col, Colgroup, Dd, Desc, Details,
  Dialog, Dir, Div, Dl, Dt, Em, Embed, Fieldset, Figcaption, Figure, Font, Footer, ForeignObject,
  Form, Frame, Frameset, H1, H2, H3, H4, H5, H6, Head, Header, Hgroup, Hr, Html, I, Iframe, Image,
  Img, Input, Keygen, Li, Link, Listing, Main, Malignmark, Marquee, Math, Menu, Meta, Mglyph, Mi,
  Mn, Mo, Ms, Mtext, Nav, Nobr, Noembed, Noframes, Noscript, Object, Ol, Optgroup, Option, P,
  Param, Plaintext, Pre, Rb, Rp, Rt, Rtc, Ruby, S, Script, Search, Section, Select, Small, Source,
  Span,
  Strike, Strong, Style, Sub, Summary, Sup, Svg, Table, Tbody, Td, Template, Textarea, Tfoot, Th,
  Thead, Title, Tr, Track, Tt, U, Ul, Var, Wbr, Xmp,
  Count
};

// The tag of a name in lower case (a token's name), or Tag::Unknown.
Tag tagOf(std::string_view lowerName);

}  // namespace tagwright::markup::detail
