// Codes and messages the NFS-e core records as response items, the descriptions the
// XML writers give the fields they write, and the core's other messages.
//
// A code is "X" followed by three digits; it goes into the item's Codigo, and its
// message (through VexaStr) into Descricao. Ranges: X001-X005 assembling the request,
// X101-X136 missing input (there is no X114), X201-X216 problems of the answer, X800
// validation, X801 signing, X999 transport.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// ---- Assembling the request
inline constexpr std::string_view Cod001 = "X001";
// The generic wording, without the operation's name. ERR_NAO_IMP below is the variant for
// exceptions and does carry the name.
inline constexpr std::string_view Desc001 = "Serviço não implementado pelo Provedor.";
inline constexpr std::string_view Cod002 = "X002";
// Concerns an empty list; a list that has entries but breaks a count limit belongs to X003 or
// X005.
inline constexpr std::string_view Desc002 = "Nenhum RPS adicionado ao componente.";
// X003 and X005 have no fixed message: see Desc003 and Desc005 below.
inline constexpr std::string_view Cod003 = "X003";
inline constexpr std::string_view Cod004 = "X004";
inline constexpr std::string_view Desc004 = "Nenhum Evento adicionado ao componente";
// The minimum-count partner of X003. Both need numbers in their text, which is why their messages
// are functions instead of constants.
inline constexpr std::string_view Cod005 = "X005";

// ---- Missing input
inline constexpr std::string_view Cod101 = "X101";
// The messages from X101 to X136 are complete sentences: nothing is appended to them, unlike those
// that end in a colon and a space.
inline constexpr std::string_view Desc101 = "Número do Protocolo não informado.";
inline constexpr std::string_view Cod102 = "X102";
// X102, X103 and X104 cover the three parts that together identify an RPS: number, series and
// type. Separate codes let a response say which part is absent.
inline constexpr std::string_view Desc102 = "Número do RPS não informado.";
inline constexpr std::string_view Cod103 = "X103";
inline constexpr std::string_view Desc103 = "Série do Rps não informada.";
inline constexpr std::string_view Cod104 = "X104";
inline constexpr std::string_view Desc104 = "Tipo do Rps não informado.";
inline constexpr std::string_view Cod105 = "X105";
// X105 and X106 are the two ends of a range of NFS-e numbers; X108 is for a single number.
inline constexpr std::string_view Desc105 = "Número Inicial da NFSe não informado.";
inline constexpr std::string_view Cod106 = "X106";
inline constexpr std::string_view Desc106 = "Número Final da NFSe não informado.";
inline constexpr std::string_view Cod107 = "X107";
// Concerns the cancellation request as a whole. A missing code or reason inside it has its own
// entry, X109 or X110.
inline constexpr std::string_view Desc107 = "Pedido de Cancelamento não informado.";
inline constexpr std::string_view Cod108 = "X108";
inline constexpr std::string_view Desc108 = "Número da NFSe não informado.";
inline constexpr std::string_view Cod109 = "X109";
inline constexpr std::string_view Desc109 = "Código de Cancelamento não informado.";
inline constexpr std::string_view Cod110 = "X110";
inline constexpr std::string_view Desc110 = "Motivo do Cancelamento não informado.";
inline constexpr std::string_view Cod111 = "X111";
// The batch number is not the protocol of X101: the sender numbers the batch, while the protocol
// comes back from the web service.
inline constexpr std::string_view Desc111 = "Número do Lote não informado.";
inline constexpr std::string_view Cod112 = "X112";
inline constexpr std::string_view Desc112 = "Série da NFSe não informada.";
inline constexpr std::string_view Cod113 = "X113";
inline constexpr std::string_view Desc113 = "Valor da NFSe não informado.";
// Numbering jumps from X113 to here, so MensagemDoCodigo("X114") returns an empty view.
inline constexpr std::string_view Cod115 = "X115";
// X115 and X116 are the start and end of a query period, reported separately like the number range
// of X105 and X106.
inline constexpr std::string_view Desc115 = "Data Inicial não informada.";
inline constexpr std::string_view Cod116 = "X116";
inline constexpr std::string_view Desc116 = "Data Final não informada.";
inline constexpr std::string_view Cod117 = "X117";
inline constexpr std::string_view Desc117 = "Código de Verificação/Validação não informado.";
inline constexpr std::string_view Cod118 = "X118";
// The key of the issued NFS-e. The key of the DPS, the declaration it is generated from, is
// reported by X126.
inline constexpr std::string_view Desc118 = "Chave da NFSe não informada.";
inline constexpr std::string_view Cod119 = "X119";
// The text spells out the configuration member to fill in, as X120, X124, X125, X129, X130 and
// X133 also do. Renaming one of those members means changing its message too. GravarIni leaves the
// WS credentials out, so a saved configuration does not bring them back.
inline constexpr std::string_view Desc119 = "Emitente.WSUser não informado.";
inline constexpr std::string_view Cod120 = "X120";
inline constexpr std::string_view Desc120 = "Emitente.WSSenha não informada.";
inline constexpr std::string_view Cod121 = "X121";
inline constexpr std::string_view Desc121 = "Cadastro Econômico não informado.";
inline constexpr std::string_view Cod122 = "X122";
// One of three different dates with codes of their own: issue here, competence in X131 and receipt
// in X136.
inline constexpr std::string_view Desc122 = "Data Emissão da NFSe não informada.";
inline constexpr std::string_view Cod123 = "X123";
inline constexpr std::string_view Desc123 = "Código do Serviço não informado.";
inline constexpr std::string_view Cod124 = "X124";
// The access key and the authorisation key of X125 are separate members of the issuer's
// configuration; filling one does not fill the other.
inline constexpr std::string_view Desc124 = "Emitente.WSChaveAcesso não informada.";
inline constexpr std::string_view Cod125 = "X125";
inline constexpr std::string_view Desc125 = "Emitente.WSChaveAutoriz não informada.";
inline constexpr std::string_view Cod126 = "X126";
inline constexpr std::string_view Desc126 = "Chave da DPS não informada.";
inline constexpr std::string_view Cod127 = "X127";
// The CNPJ of the service's customer, not the issuer's, which is X130.
inline constexpr std::string_view Desc127 = "CNPJ do Tomador não informado.";
inline constexpr std::string_view Cod128 = "X128";
inline constexpr std::string_view Desc128 = "NSU não informado.";
inline constexpr std::string_view Cod129 = "X129";
// InscMun and CNPJ sit directly in the Emitente group, not in its DadosEmitente record.
inline constexpr std::string_view Desc129 = "Emitente.InscMun não informada.";
inline constexpr std::string_view Cod130 = "X130";
inline constexpr std::string_view Desc130 = "Emitente.CNPJ não informado.";
inline constexpr std::string_view Cod131 = "X131";
inline constexpr std::string_view Desc131 = "Data de Competencia não informada.";
inline constexpr std::string_view Cod132 = "X132";
inline constexpr std::string_view Desc132 = "Página de retorno da consulta não informada.";
inline constexpr std::string_view Cod133 = "X133";
// This member belongs to the Geral group itself and holds the city hall's CNPJ, so setting
// Emitente.CNPJ does not fill it.
inline constexpr std::string_view Desc133 = "Geral.CNPJPrefeitura não informado.";
inline constexpr std::string_view Cod134 = "X134";
// The text names both numbers, whereas X102 and X108 name only the RPS or only the NFS-e.
inline constexpr std::string_view Desc134 = "Número da NFSe ou RPS não informado.";
inline constexpr std::string_view Cod135 = "X135";
inline constexpr std::string_view Desc135 = "Número da NFSe Substituta não informado.";
inline constexpr std::string_view Cod136 = "X136";
inline constexpr std::string_view Desc136 = "Data de Recibo não informada.";

// ---- Problems of the answer
inline constexpr std::string_view Cod201 = "X201";
// An empty XML answer. X212 is the counterpart for JSON, and X215 is for content that arrived but
// could not be read.
inline constexpr std::string_view Desc201 = "WebService retornou um XML vazio.";
inline constexpr std::string_view Cod202 = "X202";
// The list itself is absent, and the text gives the name of the XML element. X203 speaks of the
// invoices rather than of the list that holds them.
inline constexpr std::string_view Desc202 = "Lista de NFSe não encontrada! (ListaNfse)";
inline constexpr std::string_view Cod203 = "X203";
inline constexpr std::string_view Desc203 = "Não foi retornado nenhuma NFSe.";
inline constexpr std::string_view Cod204 = "X204";
// Refers to the confirmation of a cancellation; X209 refers to its return as a whole and X210 to
// the NFS-e it concerns.
inline constexpr std::string_view Desc204 = "Confirmação do Cancelamento não encontrada.";
inline constexpr std::string_view Cod205 = "X205";
inline constexpr std::string_view Desc205 = "Retorno da Substituição não encontrado.";
inline constexpr std::string_view Cod206 = "X206";
// The invoice that was replaced. X207 is the one that replaces it; the two texts differ by only a
// few letters, so take care not to swap them.
inline constexpr std::string_view Desc206 = "Nfse Substituida não encontrada.";
inline constexpr std::string_view Cod207 = "X207";
inline constexpr std::string_view Desc207 = "Nfse Substituidora não encontrada.";
inline constexpr std::string_view Cod208 = "X208";
inline constexpr std::string_view Desc208 = "Não foi retornado nenhum Rps.";
inline constexpr std::string_view Cod209 = "X209";
inline constexpr std::string_view Desc209 = "Retorno do Cancelamento não encontrado.";
inline constexpr std::string_view Cod210 = "X210";
inline constexpr std::string_view Desc210 = "Nfse do Cancelamento não encontrada.";
inline constexpr std::string_view Cod211 = "X211";
inline constexpr std::string_view Desc211 = "Não foi retornado nenhum Evento.";
inline constexpr std::string_view Cod212 = "X212";
inline constexpr std::string_view Desc212 = "Não foi retornado nenhum JSON.";
inline constexpr std::string_view Cod213 = "X213";
inline constexpr std::string_view Desc213 = "Não foi retornado nenhum Token.";
inline constexpr std::string_view Cod214 = "X214";
// The hint about key and environment is part of the fixed text. It is not worked out from the
// answer.
inline constexpr std::string_view Desc214 = "Não foi retornado nenhum DANFSE, chave/ambiente pode estar errado.";
// An answer, or a document it carries, that came but could not be read: the message is
// followed by the cause's text. Never a connection error: the exchange took place.
inline constexpr std::string_view Cod215 = "X215";
// The final space is part of the text, because the cause is joined straight on: a cause "abc"
// gives "Erro ao Ler o Retorno: abc".
inline constexpr std::string_view Desc215 = "Erro ao Ler o Retorno: ";
// An answer about another document than the one sent or asked (another DPS, another
// NFS-e, another event): the message is followed by both identifiers. Nothing of it is
// taken.
inline constexpr std::string_view Cod216 = "X216";
inline constexpr std::string_view Desc216 = "Retorno de outro documento: ";

// ---- Validation, signing, transport: the message is followed by the cause's text
inline constexpr std::string_view Cod800 = "X800";
// X800, X801 and X999 name the stage that failed, and the appended cause gives the detail. The
// table holds only these openings, so MensagemDoCodigo("X800") alone is an unfinished message.
inline constexpr std::string_view Desc800 = "Erro de Validação: ";
inline constexpr std::string_view Cod801 = "X801";
inline constexpr std::string_view Desc801 = "Erro ao Assinar: ";
inline constexpr std::string_view Cod999 = "X999";
// For an exchange that failed. Once an answer has arrived, a problem with it belongs to the X2xx
// codes, so a caller can tell the two cases apart by code.
inline constexpr std::string_view Desc999 = "Erro de Conexão: ";

// "Conjunto de RPS transmitidos (máximo de <Maximo> RPS) excedido. Quantidade atual: <Qtd>"
std::string Desc003(int Maximo, int Quantidade);
// "Conjunto de RPS transmitidos (mínimo de <Minimo> RPS). Quantidade atual: <Qtd>"
std::string Desc005(int Minimo, int Quantidade);

// Holds views and owns no characters, so whatever they point at must outlive the record. The rows
// of the table point at the literals above, which last as long as the program.
struct TCodigoMensagemNFSe {
  std::string_view Codigo;
  std::string_view Mensagem;  // for X215, X216, X800, X801, X999 the start of the message
};
// Every code with a fixed message, in code order (X003 and X005 are not listed).
const std::vector<TCodigoMensagemNFSe>& CodigosMensagensNFSe();
// The fixed message of a code ("X101"); empty for X003, X005 and unknown codes.
std::string_view MensagemDoCodigo(std::string_view Codigo);

// ---- Start of the alert of a repeated group over its limit; the writer appends the limit.
inline constexpr std::string_view ERR_MSG_MAIOR_MAXIMO = "Número de ocorrências maior que o máximo permitido - Máximo ";

// ---- Other messages of the core (raised as exceptions)
inline constexpr std::string_view ERR_SEM_PROVEDOR = "Nenhum provedor selecionado";
// %s: the operation's name.
inline constexpr std::string_view ERR_NAO_IMP = "Serviço %s não implementado para este provedor.";
// A complete text without a placeholder. Production and homologation have separate messages, so
// the user learns which environment lacks its address.
inline constexpr std::string_view ERR_SEM_URL_PRO =
    "Não informado a URL de Produção, favor entrar em contato com a Prefeitura ou Provedor.";
inline constexpr std::string_view ERR_SEM_URL_HOM =
    "Não informado a URL de Homologação, favor entrar em contato com a Prefeitura ou Provedor.";
// ERR_NAO_IMP with the operation's name in place of %s.
std::string MsgServicoNaoImplementado(std::string_view NomeServico);

// ---- Field descriptions the writers give in their alert lines (%DESCRICAO%)
inline constexpr std::string_view DSC_NUMRPS = "Numero do RPS";
// Number, series and type form one group for the RPS itself, and the three descriptions ending in
// SUB repeat it for the RPS being replaced. Using one from the wrong group would make an alert
// point at the wrong document.
inline constexpr std::string_view DSC_SERIERPS = "Serie do RPS";
inline constexpr std::string_view DSC_TIPORPS = "Tipo do RPS";
inline constexpr std::string_view DSC_NUMRPSSUB = "Numero do RPS Substituido";
inline constexpr std::string_view DSC_SERIERPSSUB = "Serie do RPS Substituido";
inline constexpr std::string_view DSC_TIPORPSSUB = "Tipo do RPS Substituido";
inline constexpr std::string_view DSC_VSERVICO = "Valor do Serviço";
inline constexpr std::string_view DSC_OUTRASRETENCOES = "Valor de Outras Retenções";
// The net amount, although the constant's name does not say so. The gross service amount is
// DSC_VSERVICO.
inline constexpr std::string_view DSC_VNFSE = "Valor Liquido da NFS-e";
inline constexpr std::string_view DSC_DISCR = "Discriminação do Serviço";
// The price of one unit, to be read with the number of units in DSC_QTDE.
inline constexpr std::string_view DSC_VUNIT = "Valor Unitário";
inline constexpr std::string_view DSC_MUNINCI = "Municipio de Incidencia";
inline constexpr std::string_view DSC_INDRESPRET = "Indicador de Responsável pela Retenção";
inline constexpr std::string_view DSC_COBRA = "Código da Obra";
inline constexpr std::string_view DSC_ART = "Arte";
// The total number of instalments, while DSC_NPARC is the position of one of them: for the second
// of three, this describes the 3 and DSC_NPARC the 2.
inline constexpr std::string_view DSC_QPARC = "Quantidade de Parcelas";
inline constexpr std::string_view DSC_NPARC = "Numero da Parcela";
inline constexpr std::string_view DSC_VPARC = "Valor da Parcela";
inline constexpr std::string_view DSC_INDNATOP = "Indicador de Natureza de Operação";
inline constexpr std::string_view DSC_INDOPSN = "Indicador do Optante pelo Simples Nacional";
inline constexpr std::string_view DSC_INDINCCULT = "Indicador de Incentivador Cultural";
inline constexpr std::string_view DSC_INDSTATUS = "Indicador de Status";
inline constexpr std::string_view DSC_OUTRASINF = "Outras Informações";
inline constexpr std::string_view DSC_SENHA = "Senha";
inline constexpr std::string_view DSC_FRASESECRETA = "Frase Secreta";
inline constexpr std::string_view DSC_DDD = "DDD";
inline constexpr std::string_view DSC_TPTELEFONE = "Tipo Telefone";
inline constexpr std::string_view DSC_VTOTREC = "Valor Total Recebido";
// From here to DSC_VDIAR the texts describe a hotel stay: room, guests, arrival, number of daily
// rates and price of each.
inline constexpr std::string_view DSC_CODQRT = "Codigo Interno do Quarto";
inline constexpr std::string_view DSC_QTDHOSPDS = "Quantidade de Hospedes";
inline constexpr std::string_view DSC_CHECKIN = "Chechin";
inline constexpr std::string_view DSC_QTDDIAR = "Quantidade de Diarias";
inline constexpr std::string_view DSC_VDIAR = "Valor da Diaria";
// Has the same text as DSC_IM, so the two cannot be told apart in an alert line or by searching
// the table for the text.
inline constexpr std::string_view DSC_INSCMUN = "Inscrição Municipal";
inline constexpr std::string_view DSC_TITCAMPOLIVRE = "Título do campo livre";
inline constexpr std::string_view DSC_CONTCAMPOLIVRE = "Conteúdo do campo livre.";
inline constexpr std::string_view DSC_VTAXATURISMO = "Valor Taxa Turismo";
// Not the same constant as DSC_QTDDIAR, despite the near-equal name: the texts differ, and each
// has its own row in the table.
inline constexpr std::string_view DSC_QTDDIARIA = "Quantidade Diaria";
inline constexpr std::string_view DSC_ITEMLISTASERVICO = "Código do Item da Lista Prestação de Serviços";
// The tax amount itself. It results from the base in DSC_VBCISS and the rate in DSC_VALIQ: a base
// of 1000.00 at 5% gives 50.00.
inline constexpr std::string_view DSC_VISS = "Valor do Imposto sobre Serviço";
inline constexpr std::string_view DSC_REGISSQN = "Regime Especial de Tributação do ISSQN";
inline constexpr std::string_view DSC_CNAE = "Classificação Nacional de Atividades Econômicas";
inline constexpr std::string_view DSC_CODTRIBMUN = "Codigo de tributação pelo ISSQN do municipio";
inline constexpr std::string_view DSC_DESCSERV = "Descrição do serviço";
inline constexpr std::string_view DSC_QTDE = "Quantidade";
inline constexpr std::string_view DSC_VDEDUCISS = "Valor das deduções para ISSQN";
inline constexpr std::string_view DSC_VPIS = "Valor do PIS";
inline constexpr std::string_view DSC_VCOFINS = "Valor do COFINS";
inline constexpr std::string_view DSC_VINSS = "Valor do INSS";
inline constexpr std::string_view DSC_VIR = "Valor do IR";
inline constexpr std::string_view DSC_VCSLL = "Valor do CSLL";
// Tells whether the ISS is withheld; it is a flag, not an amount. The amount is described by
// DSC_VISS.
inline constexpr std::string_view DSC_INDISSRET = "Indicador de ISS Retido";
inline constexpr std::string_view DSC_VBCISS = "Valor da Base de Cálculo do ISSQN";
inline constexpr std::string_view DSC_VALIQ = "Alíquota";
// An unconditional discount is granted outright, whereas the conditional one below depends on a
// later event such as payment on time. They are separate fields, and DSC_VDESC is the text for a
// discount of no stated kind.
inline constexpr std::string_view DSC_VDESCINCOND = "Valor Desconto Incondicionado";
inline constexpr std::string_view DSC_VDESCCOND = "Valor Desconto Condicionado";
inline constexpr std::string_view DSC_VDESC = "Valor do desconto";
inline constexpr std::string_view DSC_EXIGISS = "Indicador da Exigibilidade do ISS";
inline constexpr std::string_view DSC_NPROCESSO = "Número do Processo";
inline constexpr std::string_view DSC_FPAGTO = "Forma de Pagamento";
inline constexpr std::string_view DSC_DVENC = "Data de vencimento";
inline constexpr std::string_view DSC_INFADIC = "Informação Adicional";
inline constexpr std::string_view DSC_INSTRPAGTO = "Instrução de Pagamento";
inline constexpr std::string_view DSC_CODVENC = "Código de Vencimento";
inline constexpr std::string_view DSC_CNPJ = "CNPJ(MF)";
inline constexpr std::string_view DSC_CPF = "CPF";
inline constexpr std::string_view DSC_IE = "Inscrição Estadual";
inline constexpr std::string_view DSC_IM = "Inscrição Municipal";
inline constexpr std::string_view DSC_TPAMB = "Identificação do Ambiente";
// For a field that holds date and time together. DSC_DEMI and DSC_HEMI serve layouts that split
// the moment into two fields.
inline constexpr std::string_view DSC_DHEMI = "Data e Hora de Emissão";
inline constexpr std::string_view DSC_DEMI = "Data de emissão";
inline constexpr std::string_view DSC_HEMI = "Hora de emissão";
inline constexpr std::string_view DSC_CHAVESEG = "Chave de segurança";
// Worded for both kinds of party: the registered name of a company or the name of a person.
inline constexpr std::string_view DSC_XNOME = "Razão social ou Nome";
inline constexpr std::string_view DSC_XLGR = "Logradouro";
inline constexpr std::string_view DSC_NRO = "Número do Logradouro";
inline constexpr std::string_view DSC_XCPL = "Complemento";
inline constexpr std::string_view DSC_XBAIRRO = "Bairro";
// The IBGE code is a number of seven digits whose first two give the state: 3550308 is São Paulo,
// in state 35. A municipality's name does not belong in such a field.
inline constexpr std::string_view DSC_CMUN = "Código IBGE do município";
inline constexpr std::string_view DSC_CEP = "CEP";
inline constexpr std::string_view DSC_UF = "Sigla da UF";
inline constexpr std::string_view DSC_CPAIS = "Código do País";
inline constexpr std::string_view DSC_FONE = "Telefone";
inline constexpr std::string_view DSC_EMAIL = "Endereço de E-mail";
// The last description in the table as well. A new constant also needs a row in
// DescricoesCamposNFSe at the matching place, or the declaration order and the count of 85 given
// below stop being true.
inline constexpr std::string_view DSC_REFNFSE = "Chave da NFS-e referenciada";

// Every field description in declaration order (85 texts; "Inscrição Municipal" twice).
const std::vector<std::string_view>& DescricoesCamposNFSe();

}  // namespace vexa
