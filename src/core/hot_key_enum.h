#pragma once

// The global hot-key actions, in their stored index order.
enum class HotKeyEnum {
    text2pic,
    similarity_graph,
    repaint,
    line_draft_coloring,
    non_destructive,
    expand_pic,
    art_fusion,
    fix_hd,
    focus_pixvane,
    close_dialog,
    prompt_generator,
    generate,
    advanced,
    engine_list,
};
