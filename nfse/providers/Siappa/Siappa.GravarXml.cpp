/*
 * Writes one invoice as a flat Siappa request: a single root whose children are appended in a
 * fixed order. GerarXml() reloads the settings and clears alerts and document first, so an earlier
 * run leaves nothing behind. Coded fields such as the taker's kind and the place of retention are
 * derived from the invoice, and the place of retention also decides whether a rate is passed on.
 */
#include "Siappa.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Occurrence argument of AddNode: kSempre marks an element as required, kPreenchido as one written
// only when it has a value.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
constexpr const char* kID = "#1";

}  // namespace

// Any environment other than taHomologacao yields "D".
std::string TNFSeW_Siappa::OpcaoExecucao(TVexaTipoAmbiente AAmbiente) {
  return AAmbiente == taHomologacao ? "T" : "D";
}

// A service municipality of seven characters decides; with any other length the taker's
// municipality is used instead. Service "4314902" and provider "4314902" give "S"; a blank service
// code with taker "3550308" and that provider gives "N". Codes are compared as text, so they must
// be written in the same form.
std::string TNFSeW_Siappa::LocalRetencao(const std::string& ServicoMunicipio, const std::string& TomadorMunicipio,
                                         const std::string& PrestadorMunicipio) {
  const std::string& local = LengthNativeString(ServicoMunicipio) == 7 ? ServicoMunicipio : TomadorMunicipio;
  return local == PrestadorMunicipio ? "S" : "N";
}

bool TNFSeW_Siappa::GerarXml() {
  if (!NFSe) throw EVexaNFSeException("TNFSeW_Siappa.GerarXml: NFSe não informada");
  Configuracao();
  ListaDeAlertas.clear();
  Document().Clear();

  TNFSe& f = *NFSe;
  // This changes the caller's invoice: its Id becomes the RPS number.
  f.InfID.ID = f.IdentificacaoRps.Numero;
  TVexaXmlNode* n = Document().SetRootElement(CreateElement("Sdt_ws_001_in_gera_nfse_token"));
  const auto& t = f.Tomador;
  const auto& s = f.Servico;
  // Punctuation is removed here because the length of this text later decides between "F" and "J".
  const std::string tomador = OnlyNumber(t.IdentificacaoTomador.CpfCnpj);
  const std::string local =
      LocalRetencao(s.CodigoMunicipio, t.Endereco.CodigoMunicipio, f.Prestador.Endereco.CodigoMunicipio);

  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_prest_insc_seq", 1, 8, kSempre, Usuario));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_prest_cnpj", 14, 14, kSempre,
                         OnlyNumber(f.Prestador.IdentificacaoPrestador.CpfCnpj)));
  n->AppendChild(AddNodeCredencial(kID, "ws_001_in_prest_ws_senha", 1, 20, kSempre, Senha));
  n->AppendChild(AddNodeCredencial(kID, "ws_001_in_prest_ws_token", 1, 20, kSempre, ChaveAutoriz));
  // A CPF of 11 digits gives "F" and a CNPJ of 14 gives "J"; a taker without a document has length
  // 0 and also gives "F".
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_tom_nat", 1, 1, kSempre, tomador.size() < 12 ? "F" : "J"));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_tom_cpf_cnpj", 11, 14, kSempre, tomador));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_tom_nome_rso", 1, 50, kSempre, t.RazaoSocial));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_tom_end_log_tip", 1, 3, kSempre, t.Endereco.TipoLogradouro));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_tom_end_log_des", 1, 50, kSempre, t.Endereco.Endereco));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_tom_end_nro", 1, 5, kSempre, t.Endereco.Numero));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_tom_end_compl", 1, 20, kSempre, t.Endereco.Complemento));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_tom_end_bairro", 1, 20, kSempre, t.Endereco.Bairro));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_tom_end_cidade", 1, 50, kSempre, t.Endereco.xMunicipio));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_tom_end_uf", 2, 2, kSempre, t.Endereco.UF));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_tom_end_cep", 8, 8, kSempre, t.Endereco.CEP));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_tom_e_mail", 1, 100, kPreenchido, t.Contato.Email));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_nfse_cod_atividade", 1, 4, kSempre, s.ItemListaServico));
  // The short description is required, so a fixed text stands in when the invoice has no
  // additional information.
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_nfse_desc_resumida", 1, 100, kSempre,
                         f.OutrasInformacoes.empty() ? std::string("VIDE DESCRICAO DETALHADA") : f.OutrasInformacoes));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_nfse_desc_detalhada", 1, 1000, kSempre, s.Discriminacao));
  n->AppendChild(AddNode(tcDe2, kID, "ws_001_in_nfse_valor_bruto", 1, 18, kSempre, s.Valores.ValorServicos));
  n->AppendChild(AddNode(tcDe2, kID, "ws_001_in_nfse_valor_deducoes", 1, 18, kPreenchido, s.Valores.ValorDeducoes));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_nfse_local_retencao", 1, 1, kSempre, local));
  // A rate of 2.5 is passed on only when the place of retention is "N". With "S" the value is 0.0,
  // which leaves this optional element without content to write.
  n->AppendChild(AddNode(tcDe2, kID, "ws_001_in_nfse_aliquota_aplicada", 1, 8, kPreenchido,
                         local == "N" ? s.Valores.Aliquota : 0.0));
  // Follows the same field as the optional e-mail element above, so "S" is sent only when there is
  // an address to use.
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_nfse_opcao_envio_e_mail", 1, 1, kSempre,
                         t.Contato.Email.empty() ? "N" : "S"));
  n->AppendChild(AddNode(tcStr, kID, "ws_001_in_opcao_execucao", 1, 1, kSempre, OpcaoExecucao(Ambiente)));
  return true;
}

}  // namespace vexa
