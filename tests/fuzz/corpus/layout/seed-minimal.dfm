object A: TA
end
