/*
 * Turns the invoice held in NFSe into a "GerarNota" document. GerarXml resets the writer's state,
 * creates the root and appends what the virtual GerarIdentificacaoRPS returns, which is where the
 * two layouts part. Both layouts share the helpers for the taker and for the RPS block, each
 * calling them at its own place, because the order of the calls is the order of the elements.
 * Nodes are owned by their parent once appended, and the helpers only borrow the element they
 * fill.
 */
#include "SigISS.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Occurrences of AddNode: written even when empty, or only when filled.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
constexpr const char* kID = "#1";

std::string Data(const char* AFormato, TDateTime AData) { return FormatDateTime(AFormato, AData); }

}  // namespace

// The fifteen zeros in front guarantee at least 15 characters, so the subtraction cannot wrap
// around. Number "123" and series "A1" give "0000000000123A1". When digits and series exceed 15
// characters the leftmost are lost: "1234567890123456" with "A" gives "34567890123456A". Only the
// number is reduced to digits; the series is kept as it stands.
std::string TNFSeW_SigISS::IdentificadorRps(const std::string& ANumero, const std::string& ASerie) {
  const std::string id = "000000000000000" + OnlyNumber(ANumero) + ASerie;
  return id.substr(id.size() - 15);
}

bool TNFSeW_SigISS::GerarXml() {
  if (!NFSe) throw EVexaNFSeException("TNFSeW_SigISS.GerarXml: NFSe não informada");
  Configuracao();
  // Set after Configuracao so that whatever it puts in the options cannot replace the comma. The
  // alerts and the document are emptied next, so a second call on the same writer starts without
  // leftovers of the first.
  Opcoes().DecimalChar = ',';
  ListaDeAlertas.clear();
  Document().Clear();

  auto raiz = CreateElement("GerarNota");
  raiz->SetNamespace(FPAOwner()->GetConfigMsgDados().XmlRps().xmlns, PrefixoPadrao);
  // The document takes ownership of the root here; n is only a borrowed pointer for appending, and
  // raiz must not be used afterwards.
  TVexaXmlNode* n = Document().SetRootElement(std::move(raiz));
  NFSe->InfID.ID = IdentificadorRps(NFSe->IdentificacaoRps.Numero, NFSe->IdentificacaoRps.Serie);
  // A virtual call: version 1.03 supplies its own element here, while the root and the identifier
  // above stay common to both layouts.
  n->AppendChild(GerarIdentificacaoRPS());
  return true;
}

// Appends to an element the caller owns, so the place of the call decides where these fields land.
// The first layout calls it right after the amounts of the service, version 1.03 after the places
// of service and incidence.
void TNFSeW_SigISS::GerarTomador(TVexaXmlNode* n, bool ComFantasia) {
  const TNFSe& f = *NFSe;
  const auto& t = f.Tomador;
  IVexaNFSeXProvider& prov = *FPAOwner();
  n->AppendChild(AddNode(tcStr, kID, "descricaoNF", 1, 150, kSempre, f.Servico.Discriminacao));
  // The kind its CPF or CNPJ states; a company by its CNPJ is of the municipality when the
  // taker is where the provider is.
  const bool doMunicipio = OnlyNumber(t.Endereco.CodigoMunicipio) == OnlyNumber(f.Prestador.Endereco.CodigoMunicipio);
  n->AppendChild(AddNode(tcStr, kID, "tomador_tipo", 1, 1, kSempre,
                         prov.TipoPessoaToStr(t.IdentificacaoTomador.TipoPeloDocumento(doMunicipio))));
  n->AppendChild(AddNode(tcStr, kID, "tomador_cnpj", 1, 15, kSempre, OnlyNumber(t.IdentificacaoTomador.CpfCnpj)));
  n->AppendChild(AddNode(tcStr, kID, "tomador_email", 1, 100, kPreenchido, t.Contato.Email));
  n->AppendChild(AddNode(tcStr, kID, "tomador_ie", 1, 15, kPreenchido, t.IdentificacaoTomador.InscricaoEstadual));
  n->AppendChild(AddNode(tcStr, kID, "tomador_im", 1, 15, kPreenchido, t.IdentificacaoTomador.InscricaoMunicipal));
  n->AppendChild(AddNode(tcStr, kID, "tomador_razao", 1, 100, kSempre, t.RazaoSocial));
  // Written even when empty, but only for the layout that has the field; version 1.03 passes
  // false.
  if (ComFantasia) n->AppendChild(AddNode(tcStr, kID, "tomador_fantasia", 1, 100, kSempre, t.NomeFantasia));
  n->AppendChild(AddNode(tcStr, kID, "tomador_endereco", 1, 100, kSempre, t.Endereco.Endereco));
  n->AppendChild(AddNode(tcStr, kID, "tomador_numero", 1, 100, kSempre, t.Endereco.Numero));
  n->AppendChild(AddNode(tcStr, kID, "tomador_complemento", 1, 50, kPreenchido, t.Endereco.Complemento));
  n->AppendChild(AddNode(tcStr, kID, "tomador_bairro", 1, 100, kSempre, t.Endereco.Bairro));
  n->AppendChild(AddNode(tcStr, kID, "tomador_CEP", 1, 8, kSempre, OnlyNumber(t.Endereco.CEP)));
  n->AppendChild(AddNode(tcStr, kID, "tomador_cod_cidade", 1, 7, kSempre, OnlyNumber(t.Endereco.CodigoMunicipio)));
  n->AppendChild(AddNode(tcStr, kID, "tomador_fone", 1, 15, kPreenchido, t.Contato.Telefone));
  // tomador_ramal and tomador_fax: the layout has them, the invoice has no value for them.
}

// The issue date is split into three fields with leading zeros: 7 March 2024 becomes "07", "03"
// and "2024". The reader joins them again through DataDasPartes.
void TNFSeW_SigISS::GerarBlocoRps(TVexaXmlNode* n) {
  const TNFSe& f = *NFSe;
  IVexaNFSeXProvider& prov = *FPAOwner();
  n->AppendChild(AddNode(tcStr, kID, "rps_num", 1, 15, kPreenchido, OnlyNumber(f.IdentificacaoRps.Numero)));
  n->AppendChild(AddNode(tcStr, kID, "rps_serie", 1, 3, kPreenchido, f.IdentificacaoRps.Serie));
  n->AppendChild(AddNode(tcStr, kID, "rps_tipo", 1, 1, kPreenchido, prov.TipoRPSToStr(f.IdentificacaoRps.Tipo)));
  n->AppendChild(AddNode(tcStr, kID, "rps_dia", 1, 2, kPreenchido, Data("dd", f.DataEmissaoRps)));
  n->AppendChild(AddNode(tcStr, kID, "rps_mes", 1, 2, kPreenchido, Data("MM", f.DataEmissaoRps)));
  n->AppendChild(AddNode(tcStr, kID, "rps_ano", 1, 4, kPreenchido, Data("yyyy", f.DataEmissaoRps)));
}

// The RPS type selects between two variants that exclude each other. An ordinary note gets the RPS
// block between the taker and rps_substituido; a conjugated one omits it and ends with the service
// date. The number and series of a conjugated RPS are then not among the elements, though GerarXml
// still puts them in InfID.ID.
std::unique_ptr<TVexaXmlNode> TNFSeW_SigISS::GerarIdentificacaoRPS() {
  auto n = CreateElement("DescricaoRps");
  const TNFSe& f = *NFSe;
  const auto& p = f.Prestador;
  const auto& v = f.Servico.Valores;
  IVexaNFSeXProvider& prov = *FPAOwner();
  const bool conjugada = f.IdentificacaoRps.Tipo == trNFConjugada;

  n->AppendChild(AddNode(tcStr, kID, "ccm", 1, 15, kPreenchido, OnlyNumber(p.IdentificacaoPrestador.InscricaoMunicipal)));
  n->AppendChild(AddNode(tcStr, kID, "cnpj", 1, 14, kSempre, OnlyNumber(p.IdentificacaoPrestador.CpfCnpj)));
  // The password comes from the writer's own Senha, not from the invoice, and goes through the
  // credential variant of AddNode.
  n->AppendChild(AddNodeCredencial(kID, "senha", 1, 10, kSempre, Senha, "Senha"));
  n->AppendChild(AddNode(tcStr, kID, "crc", 1, 10, kSempre, p.crc));
  n->AppendChild(AddNode(tcStr, kID, "crc_estado", 1, 2, kSempre, p.crc_estado));
  n->AppendChild(AddNode(tcDe4, kID, "aliquota_simples", 1, 15, kPreenchido, v.AliquotaSN));
  n->AppendChild(AddNode(tcInt, kID, "id_sis_legado", 1, 15, kPreenchido, f.id_sis_legado));
  // Digits only: item "14.01" is written as "1401".
  n->AppendChild(AddNode(tcStr, kID, "servico", 1, 15, kSempre, OnlyNumber(f.Servico.ItemListaServico)));
  n->AppendChild(AddNode(tcStr, kID, "codigo_obra", 1, 15, kPreenchido, f.ConstrucaoCivil.CodigoObra, "Código da Obra"));
  n->AppendChild(AddNode(tcStr, kID, "obra_art", 1, 15, kPreenchido, f.ConstrucaoCivil.Art, "Arte"));
  n->AppendChild(AddNode(tcStr, kID, "situacao", 1, 2, kSempre, prov.SituacaoTribToStr(f.SituacaoTrib)));
  n->AppendChild(AddNode(tcDe4, kID, "valor", 1, 15, kSempre, v.ValorServicos));
  n->AppendChild(AddNode(tcDe4, kID, "base", 1, 15, kSempre, v.BaseCalculo));
  // The helper receives a plain pointer; n keeps ownership until it is returned to GerarXml.
  GerarTomador(n.get(), true);
  if (!conjugada) {
    GerarBlocoRps(n.get());
  }
  n->AppendChild(AddNode(tcStr, kID, "rps_substituido", 1, 15, kSempre, OnlyNumber(f.RpsSubstituido.Numero),
                         "Numero do RPS Substituido"));
  n->AppendChild(AddNode(tcStr, kID, "outro_municipio", 1, 60, kPreenchido, f.Servico.xMunicipioIncidencia));
  n->AppendChild(AddNode(tcStr, kID, "cod_outro_municipio", 1, 7, kPreenchido, OnlyNumber(f.Servico.CodigoMunicipio)));
  n->AppendChild(AddNode(tcDe4, kID, "retencao_iss", 1, 15, kSempre, v.ValorIssRetido));
  n->AppendChild(AddNode(tcDe4, kID, "pis", 1, 15, kSempre, v.ValorPis));
  n->AppendChild(AddNode(tcDe4, kID, "cofins", 1, 15, kSempre, v.ValorCofins));
  n->AppendChild(AddNode(tcDe4, kID, "inss", 1, 15, kSempre, v.ValorInss));
  n->AppendChild(AddNode(tcDe4, kID, "irrf", 1, 15, kSempre, v.ValorIr));
  n->AppendChild(AddNode(tcDe4, kID, "csll", 1, 15, kSempre, v.ValorCsll));
  if (conjugada) {
    // The service date is taken from the RPS issue date, the invoice field the reader fills from
    // these three elements. The presence of dia_prest_servico is also what makes the reader
    // recognise a conjugated note, so these names must match on both sides.
    n->AppendChild(AddNode(tcStr, kID, "dia_prest_servico", 1, 2, kPreenchido, Data("dd", f.DataEmissaoRps)));
    n->AppendChild(AddNode(tcStr, kID, "mes_prest_servico", 1, 2, kPreenchido, Data("MM", f.DataEmissaoRps)));
    n->AppendChild(AddNode(tcStr, kID, "ano_prest_servico", 1, 4, kPreenchido, Data("yyyy", f.DataEmissaoRps)));
  }
  return n;
}

// Replaces the first layout completely without calling it, so a change to a field the two have in
// common has to be made in both methods. The RPS type is not consulted for the structure: the RPS
// block is written for a conjugated note too, and no service date is.
std::unique_ptr<TVexaXmlNode> TNFSeW_SigISS103::GerarIdentificacaoRPS() {
  auto n = CreateElement("DescricaoRps");
  const TNFSe& f = *NFSe;
  const auto& p = f.Prestador;
  const auto& v = f.Servico.Valores;
  IVexaNFSeXProvider& prov = *FPAOwner();

  n->AppendChild(AddNode(tcStr, kID, "ccm", 1, 15, kPreenchido, OnlyNumber(p.IdentificacaoPrestador.InscricaoMunicipal)));
  n->AppendChild(AddNode(tcStr, kID, "cnpj", 1, 14, kSempre, OnlyNumber(p.IdentificacaoPrestador.CpfCnpj)));
  // Taken from the writer's Usuario, not from the invoice, and present even when it has no digits.
  n->AppendChild(AddNode(tcStr, kID, "cpf", 1, 14, kSempre, OnlyNumber(Usuario)));
  n->AppendChild(AddNodeCredencial(kID, "senha", 1, 10, kSempre, Senha, "Senha"));
  // The ordinary rate in the two-decimal type; the reader takes it back with the same tcDe2.
  n->AppendChild(AddNode(tcDe2, kID, "aliquota", 1, 15, kSempre, v.Aliquota));
  n->AppendChild(AddNode(tcStr, kID, "servico", 1, 15, kSempre, OnlyNumber(f.Servico.ItemListaServico)));
  n->AppendChild(AddNode(tcStr, kID, "codigo_obra", 1, 15, kPreenchido, f.ConstrucaoCivil.CodigoObra, "Código da Obra"));
  n->AppendChild(AddNode(tcStr, kID, "obra_art", 1, 15, kPreenchido, f.ConstrucaoCivil.Art, "Arte"));
  n->AppendChild(AddNode(tcStr, kID, "situacao", 1, 2, kSempre, prov.SituacaoTribToStr(f.SituacaoTrib)));
  n->AppendChild(AddNode(tcDe4, kID, "valor", 1, 15, kSempre, v.ValorServicos));
  n->AppendChild(AddNode(tcDe4, kID, "base", 1, 15, kSempre, v.BaseCalculo));
  // Named "ir" in this layout and "irrf" in the first; the reader accepts both. Unlike there,
  // these amounts are left out when not filled.
  n->AppendChild(AddNode(tcDe4, kID, "ir", 1, 15, kPreenchido, v.ValorIr));
  n->AppendChild(AddNode(tcDe4, kID, "pis", 1, 15, kPreenchido, v.ValorPis));
  n->AppendChild(AddNode(tcDe4, kID, "cofins", 1, 15, kPreenchido, v.ValorCofins));
  n->AppendChild(AddNode(tcDe4, kID, "csll", 1, 15, kPreenchido, v.ValorCsll));
  n->AppendChild(AddNode(tcDe4, kID, "inss", 1, 15, kPreenchido, v.ValorInss));
  n->AppendChild(AddNode(tcDe4, kID, "retencao_iss", 1, 15, kPreenchido, v.ValorIssRetido));
  // The same invoice field the first layout writes as cod_outro_municipio; the reader brings both
  // names back to Servico.CodigoMunicipio.
  n->AppendChild(AddNode(tcStr, kID, "cod_municipio_prestacao_servico", 1, 7, kPreenchido,
                         OnlyNumber(f.Servico.CodigoMunicipio), "Código IBGE do município"));
  n->AppendChild(AddNode(tcInt, kID, "cod_pais_prestacao_servico", 4, 4, kPreenchido, f.Servico.CodigoPais,
                         "Código do País"));
  n->AppendChild(AddNode(tcInt, kID, "cod_municipio_incidencia", 7, 7, kPreenchido, f.Servico.MunicipioIncidencia,
                         "Municipio de Incidencia"));
  GerarTomador(n.get(), false);
  GerarBlocoRps(n.get());
  n->AppendChild(AddNode(tcStr, kID, "rps_substituido", 1, 15, kSempre, OnlyNumber(f.RpsSubstituido.Numero),
                         "Numero do RPS Substituido"));
  return n;
}

}  // namespace vexa
