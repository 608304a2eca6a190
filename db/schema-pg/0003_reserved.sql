-- Reserved for a schema step made on another line of work; it changes nothing here.
SELECT 1;
