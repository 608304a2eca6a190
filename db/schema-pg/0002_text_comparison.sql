-- On the embedded database this step makes text columns compare without regard to case
-- beyond ASCII letters. The server's text columns do so from the first step (collation
-- dmg_ci), so nothing changes here; the step keeps both databases at the same version.
SELECT 1;
