-- Reserved for the step that constrains the written-off quantity of clearing details; it
-- changes nothing yet and only keeps the later steps numbered.
SELECT 1;
