/*
 * Builds the two message texts that carry counts, fills in the operation name of the
 * not-implemented message, and gathers the header's constants into two read-only tables. The code
 * table is the base of the lookup by code, which scans it from the start. The other table only
 * lists field descriptions. Both are built at their first use and then shared, so calls need no
 * set-up order. Texts assembled here pass through VexaStr, while table texts are handed out
 * without it.
 */
#include "VexaNFSeXConsts.hpp"

#include "VexaUtil.Strings.hpp"

namespace vexa {

// Only formats: whether Quantidade is over Maximo is for the caller to test. Desc003(50, 51) ends
// in "(máximo de 50 RPS) excedido. Quantidade atual: 51".
std::string Desc003(int Maximo, int Quantidade) {
  return VexaStr("Conjunto de RPS transmitidos (máximo de " + std::to_string(Maximo) + " RPS)" +
                 " excedido. Quantidade atual: " + std::to_string(Quantidade));
}

// The lower-bound twin of Desc003, without the word "excedido". Desc005(2, 1) ends in "(mínimo de
// 2 RPS). Quantidade atual: 1".
std::string Desc005(int Minimo, int Quantidade) {
  return VexaStr("Conjunto de RPS transmitidos (mínimo de " + std::to_string(Minimo) + " RPS)" +
                 ". Quantidade atual: " + std::to_string(Quantidade));
}

const std::vector<TCodigoMensagemNFSe>& CodigosMensagensNFSe() {
  // Rows are typed by hand, so a new code constant stays unknown to the lookup until its row is
  // added here.
  static const std::vector<TCodigoMensagemNFSe> tabela = {
      {Cod001, Desc001},
      {Cod002, Desc002},
      {Cod004, Desc004},
      {Cod101, Desc101},
      {Cod102, Desc102},
      {Cod103, Desc103},
      {Cod104, Desc104},
      {Cod105, Desc105},
      {Cod106, Desc106},
      {Cod107, Desc107},
      {Cod108, Desc108},
      {Cod109, Desc109},
      {Cod110, Desc110},
      {Cod111, Desc111},
      {Cod112, Desc112},
      {Cod113, Desc113},
      {Cod115, Desc115},
      {Cod116, Desc116},
      {Cod117, Desc117},
      {Cod118, Desc118},
      {Cod119, Desc119},
      {Cod120, Desc120},
      {Cod121, Desc121},
      {Cod122, Desc122},
      {Cod123, Desc123},
      {Cod124, Desc124},
      {Cod125, Desc125},
      {Cod126, Desc126},
      {Cod127, Desc127},
      {Cod128, Desc128},
      {Cod129, Desc129},
      {Cod130, Desc130},
      {Cod131, Desc131},
      {Cod132, Desc132},
      {Cod133, Desc133},
      {Cod134, Desc134},
      {Cod135, Desc135},
      {Cod136, Desc136},
      {Cod201, Desc201},
      {Cod202, Desc202},
      {Cod203, Desc203},
      {Cod204, Desc204},
      {Cod205, Desc205},
      {Cod206, Desc206},
      {Cod207, Desc207},
      {Cod208, Desc208},
      {Cod209, Desc209},
      {Cod210, Desc210},
      {Cod211, Desc211},
      {Cod212, Desc212},
      {Cod213, Desc213},
      {Cod214, Desc214},
      {Cod215, Desc215},
      {Cod216, Desc216},
      {Cod800, Desc800},
      {Cod801, Desc801},
      {Cod999, Desc999},
  };
  return tabela;
}

// The match is exact and case-sensitive: "X101" is found, "x101" is not. The returned view points
// at a string literal, so it stays valid after the call.
std::string_view MensagemDoCodigo(std::string_view Codigo) {
  for (const auto& c : CodigosMensagensNFSe())
    if (c.Codigo == Codigo) return c.Mensagem;
  // No row has an empty message, so an empty result can only mean that the code is not listed. Its
  // data() is null; test empty() before using it as a C string.
  return {};
}

std::string MsgServicoNaoImplementado(std::string_view NomeServico) {
  // A copy is needed because the constant's characters cannot be modified.
  std::string msg(ERR_NAO_IMP);
  const auto p = msg.find("%s");
  // Only the first "%s" is replaced, and the inserted name is not scanned again, so a percent sign
  // in it stays as it is.
  if (p != std::string::npos) msg.replace(p, 2, NomeServico);
  return VexaStr(msg);
}

// The rows carry no key, so a caller can tell descriptions apart only by text or position.
const std::vector<std::string_view>& DescricoesCamposNFSe() {
  static const std::vector<std::string_view> tabela = {
      DSC_NUMRPS,
      DSC_SERIERPS,
      DSC_TIPORPS,
      DSC_NUMRPSSUB,
      DSC_SERIERPSSUB,
      DSC_TIPORPSSUB,
      DSC_VSERVICO,
      DSC_OUTRASRETENCOES,
      DSC_VNFSE,
      DSC_DISCR,
      DSC_VUNIT,
      DSC_MUNINCI,
      DSC_INDRESPRET,
      DSC_COBRA,
      DSC_ART,
      DSC_QPARC,
      DSC_NPARC,
      DSC_VPARC,
      DSC_INDNATOP,
      DSC_INDOPSN,
      DSC_INDINCCULT,
      DSC_INDSTATUS,
      DSC_OUTRASINF,
      DSC_SENHA,
      DSC_FRASESECRETA,
      DSC_DDD,
      DSC_TPTELEFONE,
      DSC_VTOTREC,
      DSC_CODQRT,
      DSC_QTDHOSPDS,
      DSC_CHECKIN,
      DSC_QTDDIAR,
      DSC_VDIAR,
      DSC_INSCMUN,
      DSC_TITCAMPOLIVRE,
      DSC_CONTCAMPOLIVRE,
      DSC_VTAXATURISMO,
      DSC_QTDDIARIA,
      DSC_ITEMLISTASERVICO,
      DSC_VISS,
      DSC_REGISSQN,
      DSC_CNAE,
      DSC_CODTRIBMUN,
      DSC_DESCSERV,
      DSC_QTDE,
      DSC_VDEDUCISS,
      DSC_VPIS,
      DSC_VCOFINS,
      DSC_VINSS,
      DSC_VIR,
      DSC_VCSLL,
      DSC_INDISSRET,
      DSC_VBCISS,
      DSC_VALIQ,
      DSC_VDESCINCOND,
      DSC_VDESCCOND,
      DSC_VDESC,
      DSC_EXIGISS,
      DSC_NPROCESSO,
      DSC_FPAGTO,
      DSC_DVENC,
      DSC_INFADIC,
      DSC_INSTRPAGTO,
      DSC_CODVENC,
      DSC_CNPJ,
      DSC_CPF,
      DSC_IE,
      DSC_IM,
      DSC_TPAMB,
      DSC_DHEMI,
      DSC_DEMI,
      DSC_HEMI,
      DSC_CHAVESEG,
      DSC_XNOME,
      DSC_XLGR,
      DSC_NRO,
      DSC_XCPL,
      DSC_XBAIRRO,
      DSC_CMUN,
      DSC_CEP,
      DSC_UF,
      DSC_CPAIS,
      DSC_FONE,
      DSC_EMAIL,
      DSC_REFNFSE,
  };
  return tabela;
}

}  // namespace vexa
