object A: TA
  S = 'no end
end
