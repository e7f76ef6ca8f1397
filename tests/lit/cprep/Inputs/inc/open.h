before /* comment
