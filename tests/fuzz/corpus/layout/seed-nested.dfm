object A: TA
  object B: TB
    object C: TC
      X = 1
    end
  end
  object D: TD
  end
end
